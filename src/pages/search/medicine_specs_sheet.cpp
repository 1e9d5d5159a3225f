/*
 * Paints a medicine's details as a heading above a table of glyph, caption and value. The
 * constructor turns the record into texts of the TextSheet base and keeps their numbers, with the
 * glyph, in _rows. arrange then places the texts for a given width and writes each row's top and
 * the divider's position, and paintDecorations reads both to draw what is not text. A change of
 * row geometry therefore has to be made in arrange, with the drawing following from it.
 */
#include "pages/search/medicine_specs_sheet.h"

#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

#include <QPainter>
#include <algorithm>

namespace vantel {

namespace {

constexpr int kSide = 20; // left and right margins
constexpr int kTop = 16;  // top and bottom margins
constexpr int kSpacing = 10;
constexpr int kGlyph = 20;
constexpr int kCaptionWidth = 200;

QFont pxFont(int pixels, bool bold = false)
{
    QFont f = theme::font(10, bold);
    f.setPixelSize(pixels);
    return f;
}

// Only a missing value becomes a dash; an empty text counts as a value and is left empty.
QString orDash(const OptText& value) { return value ? *value : QStringLiteral("-"); }

} // namespace

MedicineSpecsSheet::MedicineSpecsSheet(const MedicineModel& r, QWidget* parent)
    : TextSheet(parent)
{
    setObjectName(QStringLiteral("specsSection"));
    setProperty("panel", QStringLiteral("section"));
    setAccessibleName(QStringLiteral("تفاصيل الدواء"));
    const Qt::LayoutDirection page = layoutDirection();
    _heading = addText({QStringLiteral("specsHeading"), QStringLiteral(" تفاصيل الدواء "), pxFont(17, true),
                        theme::darkBlue, page, Qt::AlignLeading, true, false});

    // The order here is the order on the card and also sets the numbers in the object names: the
    // company is specLabel0 and specValue0, the barcode specLabel3 and specValue3. A row inserted
    // in between renumbers those after it.
    const struct
    {
        const char* icon;
        QString label;
        QString value;
    } rows[] = {
        {"business", QStringLiteral("الشركة المصنعة / الموزعة"), orDash(r.company)},
        {"layers", QStringLiteral("الشكل الدوائي (Dosage)"), orDash(r.dosage_form)},
        {"format_list_numbered", QStringLiteral("عدد الوحدات داخل العبوة"),
         QString::number(r.units.value_or(1)) + QStringLiteral(" شريط / وحدة")},
        {"qr_code_scanner", QStringLiteral("رقم الباركود الدولي (Barcode)"), orDash(r.barcode)},
        {"healing", QStringLiteral("الاستخدامات الدوائية الشائعة"), orDash(r.uses)},
        {"info", QStringLiteral("تفاصيل إضافية للوصفة"), orDash(r.description)},
    };
    // The value reads in the direction of its own script ("flu." keeps its full stop at the end)
    // and stands next to its caption whatever that script is.
    const Qt::Alignment towardsCaption = (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    int index = 0;
    for (const auto& row : rows) {
        // Caption and value are kept as numbers of texts, while the glyph is kept as a pixmap that
        // paintDecorations draws itself. The top stays 0 until arrange runs.
        Row laid;
        laid.glyph = icons::pixmap(QString::fromLatin1(row.icon), theme::teal, kGlyph);
        laid.caption = addText({QStringLiteral("specLabel%1").arg(index), row.label, pxFont(13), theme::grey, page,
                                Qt::AlignLeading, true, false});
        laid.value = addText({QStringLiteral("specValue%1").arg(index), row.value, pxFont(13, true), theme::ink,
                              Qt::LayoutDirectionAuto, towardsCaption});
        _rows.append(laid);
        ++index;
    }
}

// Returns the height the card needs at this width. Rows are taken by reference because their tops
// are stored for painting.
int MedicineSpecsSheet::arrange(int width)
{
    const int inner = qMax(1, width - 2 * kSide);
    int y = kTop;
    y += place(_heading, kSide, y, inner) + kSpacing;
    _dividerY = y;
    y += 1;
    // Comes to 20 + 20 + 10 + 200 + 10 = 260, so at width 600 the value has 600 - 20 - 260 = 320
    // pixels. Below 281 the width stays at 1.
    const int valueX = kSide + kGlyph + kSpacing + kCaptionWidth + kSpacing;
    const int valueWidth = qMax(1, width - kSide - valueX);
    for (Row& row : _rows) {
        y += kSpacing;
        row.top = y + 2;
        const int caption = place(row.caption, kSide + kGlyph + kSpacing, row.top, kCaptionWidth);
        const int value = place(row.value, valueX, row.top, valueWidth);
        // The tallest of the three parts sets the row's height: a caption of 18 beside a value
        // wrapped to 54 takes 54, and a row with short texts still takes the glyph's 20. The 2
        // pixels here match the 2 above the row.
        y = row.top + std::max({kGlyph, caption, value}) + 2;
    }
    return y + kTop;
}

// Relies on positions from the last arrange. The whole glyph rectangle goes through visual()
// before its corner is taken, so the glyph's width counts in the mapping.
void MedicineSpecsSheet::paintDecorations(QPainter& painter)
{
    painter.fillRect(visual(kSide, _dividerY, qMax(0, arrangedWidth() - 2 * kSide), 1), theme::sectionOutline);
    for (const Row& row : _rows)
        painter.drawPixmap(visual(kSide, row.top, kGlyph, kGlyph).topLeft(), row.glyph);
}

} // namespace vantel
