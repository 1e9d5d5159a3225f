/*
 * Shows a prepared dialog, returns at once and later reports the outcome through done.
 */
#include "ui/parts/file_chooser.h"

#include <QFileDialog>
#include <memory>

namespace ui {

void askFileDialog(QFileDialog* dialog, ChooserBlocks blocks, std::function<void(std::optional<QString>)> done)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto answered = std::make_shared<bool>(false);
    // Both handlers share the flag through a shared_ptr because they outlive this function.
    // Closing without a choice emits only finished; after a choice the flag stops finished from
    // answering a second time.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, answered](const QString& path) {
        *answered = true;
        done(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
    });
    QObject::connect(dialog, &QDialog::finished, dialog, [done, answered](int) {
        if (!*answered)
            done(std::nullopt);
    });
    if (blocks == ChooserBlocks::Window) {
        dialog->open();
    } else {
        dialog->setWindowModality(Qt::NonModal);
        dialog->show();
    }
}

} // namespace ui
