/*
 * Shows the Qt file dialog without waiting for it and reports the outcome through a callback.
 * choose() turns a request into dialog settings according to its kind, then askFileDialog()
 * connects the signals, shows the dialog and folds them into one answer. The chooser holds no
 * state of its own, so one shared instance serves every caller.
 */
#include "ui/dialogs/file_chooser.h"

#include <QFileDialog>
#include <QFileInfo>
#include <memory>

namespace vantel {

namespace ui {

namespace {

// Takes ownership of `dialog` (deleted when it closes).
void askFileDialog(QFileDialog* dialog, ChooserBlocks blocks, std::function<void(std::optional<QString>)> done)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Shared by both handlers so that only one of them answers. A selection emits fileSelected and
    // then finished: the first sets the flag and the second stays silent. On Esc only finished
    // comes, and it answers with nothing.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, answered](const QString& path) {
        *answered = true;
        done(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
    });
    QObject::connect(dialog, &QDialog::finished, dialog, [done, answered](int) {
        if (!*answered)
            done(std::nullopt);
    });
    // open() makes the dialog window-modal by itself; the other branch leaves the window
    // underneath usable.
    if (blocks == ChooserBlocks::Window) {
        dialog->open();
    } else {
        dialog->setWindowModality(Qt::NonModal);
        dialog->show();
    }
}

class SystemChooser : public FileChooser
{
public:
    void choose(QWidget* parent, const Request& request, Done done) override
    {
        auto* dialog = new QFileDialog(parent, request.title);
        switch (request.kind) {
        case Kind::Folder:
            dialog->setFileMode(QFileDialog::Directory);
            dialog->setOption(QFileDialog::ShowDirsOnly);
            break;
        case Kind::ExistingFile:
            dialog->setFileMode(QFileDialog::ExistingFile);
            dialog->setNameFilter(request.filter);
            break;
        case Kind::SaveFile: {
            const QFileInfo suggested(request.suggested);
            dialog->setAcceptMode(QFileDialog::AcceptSave);
            dialog->setFileMode(QFileDialog::AnyFile);
            // The caller asks before replacing, the same way whichever chooser answered.
            dialog->setOption(QFileDialog::DontConfirmOverwrite);
            dialog->setNameFilter(request.filter);
            // The offered path is split in three: "/docs/a.pdf" gives suffix "pdf", folder "/docs"
            // and name "a.pdf". A name typed without an extension, such as "b", then comes back as
            // "b.pdf".
            dialog->setDefaultSuffix(suggested.suffix());
            dialog->setDirectory(suggested.absolutePath());
            dialog->selectFile(suggested.fileName());
            break;
        }
        }
        // The error text stays empty here: this chooser reports only a path or a cancellation.
        askFileDialog(dialog, request.blocks, [done = std::move(done)](std::optional<QString> path) {
            done({std::move(path), {}});
        });
    }
};

} // namespace

std::shared_ptr<FileChooser> FileChooser::system()
{
    static const std::shared_ptr<FileChooser> chooser = std::make_shared<SystemChooser>();
    return chooser;
}

} // namespace ui

} // namespace vantel
