#pragma once
// Rich text laid out on paper: a roll whose page is as long as its content, or sheets of a fixed
// size broken between lines, never through one.
#include "services/app_settings.h"

#include <QByteArray>
#include <QPageSize>
#include <QSizeF>
#include <QString>

class QPagedPaintDevice;

namespace vantel {

namespace printing {

struct PaperFormat
{
    QSizeF sizeMm;       // height 0: a roll, cut after the content
    double marginMm = 4; // on every side
    double fontPoints = 9;

    bool isRoll() const { return sizeMm.height() <= 0; }
};

PaperFormat paperFormat(appsettings::Paper paper);

// The page for `html` on `format`: the sheet itself, or a roll exactly the paper's width and as
// long as the content.
QPageSize pageSizeFor(const QString& html, const PaperFormat& format);

// Paints `html` on the device's current page and the pages after it, with `format`'s margins
// inside the device's full page. The device's page size decides the breaks.
void paintHtml(QPagedPaintDevice& device, const QString& html, const PaperFormat& format);

// A whole PDF in memory (the page size from pageSizeFor).
QByteArray pdfBytes(const QString& html, const PaperFormat& format, const QString& title);

} // namespace printing

} // namespace vantel
