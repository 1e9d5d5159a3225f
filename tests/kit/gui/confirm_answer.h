#pragma once
// Answers the ConfirmDialog the code under test opened, through the dialog's own widgets, as the
// user would: its confirm button (Yes), its cancel button (No) or Esc (None).
#include "ui/dialogs/confirm_dialog.h"

using namespace vantel;

// Waits (at most `timeoutMs`) until a dialog is open and answers it; false when none opened.
[[nodiscard]] bool answerConfirmDialog(ConfirmDialog::Answer answer, int timeoutMs = 5000);
