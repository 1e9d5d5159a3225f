/*
 * Records each question for requests(), then passes it to the handler, which decides when `done`
 * is called and with what path.
 */
#include "scripted_file_chooser.h"

using namespace vantel;

ScriptedFileChooser::ScriptedFileChooser(Handler handler)
    : _handler(std::move(handler))
{
}

std::shared_ptr<ScriptedFileChooser> ScriptedFileChooser::answering(std::optional<QString> path)
{
    return std::make_shared<ScriptedFileChooser>([path](const Request&, Done done) { done({path, {}}); });
}

void ScriptedFileChooser::choose(QWidget*, const Request& request, Done done)
{
    _requests.append(request);
    _handler(request, std::move(done));
}
