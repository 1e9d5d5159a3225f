/*
 * Runs poppler's command line tools on a PDF and turns their output into plain text or a list of
 * page sizes. The functions that take bytes write them to a temporary file and hand its name to
 * those that take a path; these start the tool through one shared helper. A tool that gives no
 * usable result ends as a null string for text and as an error message for pages.
 */
#include "pdf_reader.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace pdfreader {

namespace {

std::optional<QString> run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that cannot be started ends here too, as waitForFinished then returns false.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

QString textOfFile(const QString& path)
{
    const std::optional<QString> text =
        run(QStringLiteral("pdftotext"),
            {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!text)
        return QString();
    // The PDF names each glyph by its shaped form (initial, medial, final); folded back they are
    // the letters that were typed. Poppler wraps runs in bidi embedding marks: no text of ours.
    QString plain = text->normalized(QString::NormalizationForm_KC);
    static const QRegularExpression marks(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
    plain.remove(marks);
    return plain;
}

Pages pagesOfFile(const QString& path)
{
    Pages result;
    const std::optional<QString> info =
        run(QStringLiteral("pdfinfo"),
            {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("100000"), path});
    if (!info) {
        result.error = QStringLiteral("pdfinfo failed on ") + path;
        return result;
    }
    // "Page    1 size: 595.28 x 841.89 pts" gives QSizeF(595.28, 841.89). Without MultilineOption,
    // ^ would match only at the start of the whole output.
    static const QRegularExpression line(QStringLiteral("^Page +\\d+ size: +([0-9.]+) x ([0-9.]+) pts"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(*info); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result.sizes.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    if (result.sizes.isEmpty())
        result.error = QStringLiteral("no page sizes in: ") + *info;
    return result;
}

QString text(const QByteArray& pdf)
{
    QTemporaryFile file;
    // The tool is another process and sees only what has left the buffer, hence the flush.
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush())
        return QString();
    return textOfFile(file.fileName());
}

Pages pages(const QByteArray& pdf)
{
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush())
        return {{}, QStringLiteral("could not write the PDF")};
    return pagesOfFile(file.fileName());
}

} // namespace pdfreader
