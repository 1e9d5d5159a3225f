#pragma once
// Where the user picks a file or a folder. Pages ask the chooser they were given, the system's
// file dialog unless whoever built them gave another (the screenshot tour and tests answer for
// the user). The system's never runs a nested event loop: it answers exactly once, with the path
// chosen or nothing when the dialog was closed.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace vantel {

namespace ui {

// Whether the chooser keeps the user from the window under it while it is open.
enum class ChooserBlocks { Window, Nothing };

class FileChooser
{
public:
    enum class Kind { Folder, ExistingFile, SaveFile };
    struct Request
    {
        Kind kind = Kind::Folder;
        QString title;
        QString filter;    // the name filter of a file, e.g. "PDF (*.pdf)"
        QString suggested; // SaveFile: the full path offered
        ChooserBlocks blocks = ChooserBlocks::Nothing;
    };
    // A path, nothing when cancelled, or why no chooser could be shown.
    struct Answer
    {
        std::optional<QString> path;
        QString error;
    };
    using Done = std::function<void(const Answer&)>;

    virtual ~FileChooser() = default;
    // Calls `done` exactly once (now or later).
    virtual void choose(QWidget* parent, const Request& request, Done done) = 0;

    // The system's file dialog.
    static std::shared_ptr<FileChooser> system();
};

} // namespace ui

} // namespace vantel
