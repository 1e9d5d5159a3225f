#pragma once
// The system's file and folder choosers without a nested event loop: the caller sets the dialog
// up, this shows it and answers exactly once, with the path chosen or nothing when it was closed.
#include <QString>
#include <functional>
#include <optional>

class QFileDialog;

namespace ui {

enum class ChooserBlocks { Window, Nothing };

// Takes ownership of `dialog` (deleted when it closes).
void askFileDialog(QFileDialog* dialog, ChooserBlocks blocks, std::function<void(std::optional<QString>)> done);

} // namespace ui
