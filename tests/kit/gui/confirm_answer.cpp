/*
 * Drives whichever dialog ConfirmDialog::current() reports with one simulated click or key press;
 * true means the input was sent, not that the dialog closed.
 */
#include "confirm_answer.h"

#include <QPushButton>
#include <QTest>

using namespace vantel;

bool answerConfirmDialog(ConfirmDialog::Answer answer, int timeoutMs)
{
    // qWaitFor keeps processing events, so a dialog opened from a queued event still appears.
    if (!QTest::qWaitFor([] { return ConfirmDialog::current() != nullptr; }, timeoutMs))
        return false;
    ConfirmDialog* dialog = ConfirmDialog::current();
    switch (answer) {
    case ConfirmDialog::Answer::Yes:
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        break;
    case ConfirmDialog::Answer::No:
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        break;
    case ConfirmDialog::Answer::None:
        QTest::keyClick(dialog, Qt::Key_Escape);
        break;
    }
    return true;
}
