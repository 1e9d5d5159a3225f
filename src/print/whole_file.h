#pragma once
// Writes a file whole or not at all: into a temporary file beside it, renamed over the target
// only once every byte is on disk, so a failure never leaves a half-written PDF or CSV.
#include <QByteArray>
#include <QString>

namespace vantel {

namespace printing {

// "" when written; otherwise an Arabic sentence for the user (the English detail goes to the
// debug log). Safe on any thread.
QString writeWholeFile(const QString& path, const QByteArray& bytes);

} // namespace printing

} // namespace vantel
