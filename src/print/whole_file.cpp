/*
 * Saves bytes through QSaveFile and brings the three steps that can fail, open, write and commit,
 * to one error path.
 */
#include "print/whole_file.h"

#include "util/debug_log.h"

#include <QSaveFile>

namespace vantel {

namespace printing {

QString writeWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    QString detail;
    if (!file.open(QIODevice::WriteOnly))
        detail = file.errorString();
    else if (file.write(bytes) != bytes.size())
        detail = file.errorString();
    else if (!file.commit())
        detail = file.errorString();
    else
        return QString();
    // Reached only on failure: drops what was written, so a file already at the target keeps its
    // content.
    file.cancelWriting();
    debuglog::write(QStringLiteral("Could not write %1: %2").arg(path, detail));
    return QStringLiteral(
        "تعذر حفظ الملف في هذا المكان، تأكد من أن المجلد موجود ومسموح بالكتابة فيه ثم حاول مرة أخرى.");
}

} // namespace printing

} // namespace vantel
