#include "print/paged_html.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFont>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextOption>

#include <cmath>

namespace vantel {

namespace printing {

namespace {

// PDFs are drawn at this resolution; text is vector, so it only sets the precision of the layout.
constexpr int kResolution = 600;
constexpr double kMmPerInch = 25.4;

QFont printFont(double points)
{
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(points);
    return font;
}

// The document laid out for `device`, `width` device pixels wide.
void prepare(QTextDocument& document, QPaintDevice* device, const QString& html, const PaperFormat& format,
             double width)
{
    document.documentLayout()->setPaintDevice(device);
    document.setDefaultFont(printFont(format.fontPoints));
    QTextOption option = document.defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setDocumentMargin(0);
    document.setHtml(html);
    document.setTextWidth(width);
}

} // namespace

PaperFormat paperFormat(appsettings::Paper paper)
{
    switch (paper) {
    case appsettings::Paper::Roll58:
        return {QSizeF(58, 0), 3, 7};
    case appsettings::Paper::Roll80:
        return {QSizeF(80, 0), 4, 8.5};
    case appsettings::Paper::A4:
        return {QSizeF(210, 297), 15, 10};
    }
    return {QSizeF(80, 0), 4, 8.5};
}

QPageSize pageSizeFor(const QString& html, const PaperFormat& format)
{
    if (!format.isRoll())
        return QPageSize(format.sizeMm, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    // Measured on a PDF device of the resolution the PDF is drawn at; a little spare length so
    // that a device with slightly wider text (a printer's own resolution) still fits one page.
    QBuffer scratch;
    QPdfWriter writer(&scratch);
    writer.setResolution(kResolution);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(
        QPageSize(QSizeF(format.sizeMm.width(), 200), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    // The width exactly as paintHtml will see it: the page's width in whole points, in pixels.
    const double pixelsPerMm = kResolution / kMmPerInch;
    QTextDocument document;
    prepare(document, &writer, html, format, writer.width() - 2 * format.marginMm * pixelsPerMm);
    const double contentMm = document.size().height() / pixelsPerMm;
    const double lengthMm = std::ceil(contentMm + 2 * format.marginMm + 4);
    return QPageSize(QSizeF(format.sizeMm.width(), lengthMm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

void paintHtml(QPagedPaintDevice& device, const QString& html, const PaperFormat& format)
{
    const double pixelsPerMm = device.logicalDpiX() / kMmPerInch;
    const double margin = format.marginMm * pixelsPerMm;
    const double width = device.width() - 2 * margin;
    const double height = device.height() - 2 * margin;
    if (width <= 0 || height <= 0)
        return;
    QTextDocument document;
    prepare(document, &device, html, format, width);
    // With a page size the layout moves a line that would straddle a break to the next page.
    document.setPageSize(QSizeF(width, height));

    QPainter painter(&device);
    const int pages = document.pageCount();
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            device.newPage();
        painter.save();
        painter.translate(margin, margin - page * height);
        const QRectF clip(0, page * height, width, height);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        painter.setClipRect(clip);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
    }
}

QByteArray pdfBytes(const QString& html, const PaperFormat& format, const QString& title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Vantel"));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageSize(pageSizeFor(html, format));
        paintHtml(writer, html, format);
    }
    return bytes;
}

} // namespace printing

} // namespace vantel
