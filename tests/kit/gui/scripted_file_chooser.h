#pragma once
// Stand-ins for the system's file dialog and printer list, given to pages the way the dashboard
// gives them the real ones.
//
//     auto chooser = ScriptedFileChooser::answering(folder); // every question answered with `folder`
//     page->setFileChooser(chooser);
//     ... chooser->requests().size(), chooser->requests().last().suggested
#include "print/printer_source.h"
#include "ui/dialogs/file_chooser.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

using namespace vantel;

class ScriptedFileChooser : public ui::FileChooser
{
public:
    // Takes every question; answers through `done` at once or keeps it for later.
    using Handler = std::function<void(const Request& request, Done done)>;

    explicit ScriptedFileChooser(Handler handler);
    // Answers every question at once with `path` (nullopt: cancelled).
    static std::shared_ptr<ScriptedFileChooser> answering(std::optional<QString> path);

    void choose(QWidget* parent, const Request& request, Done done) override;
    const QList<Request>& requests() const { return _requests; }

private:
    Handler _handler;
    QList<Request> _requests;
};

class FixedPrinters : public PrinterSource
{
public:
    explicit FixedPrinters(QStringList names = {})
        : _names(std::move(names))
    {
    }
    QStringList printerNames() const override { return _names; }

private:
    QStringList _names;
};
