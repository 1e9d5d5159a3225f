#pragma once
// Reads a PDF back the way a person would check it: the text poppler extracts (pdftotext
// -layout) and the page sizes pdfinfo reports, in points. Test code only.
#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>

namespace pdfreader {

struct Pages
{
    QList<QSizeF> sizes; // one per page, in points
    QString error;       // "" when pdfinfo read the file
};

// The text of every page, laid out as on paper, in the letters a person typed (Arabic shaped
// forms folded back, bidi marks dropped); a null string when pdftotext failed.
QString text(const QByteArray& pdf);
Pages pages(const QByteArray& pdf);

// The same for a file on disk.
QString textOfFile(const QString& path);
Pages pagesOfFile(const QString& path);

} // namespace pdfreader
