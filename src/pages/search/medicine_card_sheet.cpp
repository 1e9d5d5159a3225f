/*
 * Lays out and paints the main card of a medicine from texts registered with the TextSheet base,
 * with the picture box as its one child widget. The constructor adds the texts and keeps the
 * number addText returns for each; arrange uses those numbers to measure and place them for a
 * given width and returns the height needed. It also records where the dividing line goes, which
 * paintDecorations draws afterwards. A number of -1 marks a text that was not added, which matters
 * for the old price.
 */
#include "pages/search/medicine_card_sheet.h"

#include "ui/theme/theme.h"
#include "ui/views/picture_box.h"
#include "util/text/number_text.h"

#include <QPainter>

namespace vantel {

namespace {

constexpr int kMargin = 20;
// Side of the square picture box, used for the widget itself and for the room arrange keeps for
// it.
constexpr int kPicture = 220;
constexpr int kSpacing = 10;

// The pixel size replaces the 10 passed to theme::font, which just supplies the family and weight
// here.
QFont pxFont(int pixels, bool bold = false, bool italic = false)
{
    QFont f = theme::font(10, bold);
    f.setPixelSize(pixels);
    f.setItalic(italic);
    return f;
}

// The style sheet's chip padding, and the half "x" of indent a label adds on each side.
QMargins chipPadding(const QFont& font)
{
    // If "x" is 7 pixels wide the indent is 3 by integer division, giving 13 pixels at the left
    // and right and 4 above and below.
    const int indent = QFontMetrics(font).horizontalAdvance(QLatin1Char('x')) / 2;
    return QMargins(10 + indent, 4, 10 + indent, 4);
}

} // namespace

// Compares the stored texts, not their amounts, so "10" and "10.0" count as different. A record
// without a price is compared as empty, so any old price that has text is then shown.
bool MedicineCardSheet::showsOldPrice(const MedicineModel& record)
{
    return record.oldprice && !record.oldprice->isEmpty() && *record.oldprice != record.price.value_or(QString());
}

MedicineCardSheet::MedicineCardSheet(const MedicineModel& r, bool custom, QWidget* parent)
    : TextSheet(parent)
{
    setObjectName(QStringLiteral("mainInfoCard"));
    setProperty("panel", QStringLiteral("section"));
    setAccessibleName(QStringLiteral("بيانات الصنف"));
    const Qt::LayoutDirection page = layoutDirection();
    const Qt::Alignment leading = Qt::AlignLeading;

    // Owned by this card through the parent. MedicationPage keeps its own pointer from
    // pictureBox() and fills the box later, once the page is laid out.
    _picture = new PictureBox(kPicture, this);
    _picture->setObjectName(QStringLiteral("pictureBox"));
    // A screen reader names the picture after the medicine it shows.
    _picture->setSubject(r.name && !r.name->isEmpty() ? *r.name : r.arabic.value_or(QString()));

    // The automatic direction follows the text itself, so a name in either script reads correctly
    // while it stays centred.
    _arabic = addText({QStringLiteral("arabicNameLabel"), r.arabic.value_or(QStringLiteral("الاسم العربي غير متوفر")),
                       pxFont(22, true), theme::ink, Qt::LayoutDirectionAuto, Qt::AlignHCenter});
    _trade = addText({QStringLiteral("tradeNameLabel"), r.name.value_or(QStringLiteral("English Name Unavailable")),
                      pxFont(16), theme::grey, Qt::LeftToRight, Qt::AlignHCenter});
    const QFont badgeFont = pxFont(12, true);
    // The same font goes to the text and to chipPadding, because the padding depends on that
    // font's "x".
    _badge = addText({QStringLiteral("badgeLabel"),
                      custom ? QStringLiteral("صنف مخصص للمحل") : QStringLiteral("صنف أساسي بالدليل"), badgeFont,
                      custom ? theme::purple : theme::green, page, leading, false, false,
                      custom ? theme::palePurple : theme::paleTeal, chipPadding(badgeFont)});
    _active = addText({QStringLiteral("activeLabel"),
                       QStringLiteral("المادة الفعالة: ") + r.active.value_or(QStringLiteral("غير محددة")),
                       pxFont(14, true), theme::inkSoft, Qt::LayoutDirectionAuto, leading});
    // Caption and amount apart: the amount reads left to right, so the final "." of " L.E."
    // stays after the letters instead of jumping to the far end of the line.
    const double unitPrice = numtext::unitPrice(numtext::priceValue(r.price), r.units.value_or(1));
    _unitCaption = addText({QStringLiteral("unitPriceCaption"), QStringLiteral("سعر الوحدة الواحدة المفرّدة: "),
                            pxFont(12, false, true), theme::grey, page, leading, false, false});
    // The unit count above falls back to 1 when the record has none, so the unit price is then
    // worked out for a pack of one.
    _unitValue = addText({QStringLiteral("unitPriceLabel"), numtext::fixed(unitPrice, 2) + QStringLiteral(" L.E."),
                          pxFont(12, false, true), theme::grey, Qt::LeftToRight, Qt::AlignLeft, false});
    // The price exactly as stored, and the old price when it differs.
    const QFont priceFont = pxFont(22, true);
    _price =
        addText({QStringLiteral("priceBox"), r.price.value_or(QString()) + QStringLiteral(" LE"), priceFont, theme::red,
                 Qt::LeftToRight, Qt::AlignHCenter, false, false, theme::paleRed, chipPadding(priceFont)});
    if (showsOldPrice(r)) {
        // showsOldPrice has established that oldprice holds a value, so it can be dereferenced
        // below. When it says no, _oldPrice stays at -1 and arrange leaves out the line and its
        // width.
        QFont struck = pxFont(12);
        struck.setStrikeOut(true);
        _oldPrice = addText({QStringLiteral("oldPriceLabel"),
                             QStringLiteral("السعر القديم: ") + *r.oldprice + QStringLiteral(" LE"), struck,
                             theme::grey, Qt::LayoutDirectionAuto, Qt::AlignHCenter, false});
    }
}

// Walks down the card with y, adding the height place returns for each text, so a wrapped name
// pushes down what follows. With fixed sizes the line comes at 20 + 220 + 10 = 250 and the Arabic
// name starts at 261.
int MedicineCardSheet::arrange(int width)
{
    // Stays at least 1, so a card narrower than its two margins still passes a positive width on.
    const int inner = qMax(1, width - 2 * kMargin);
    int y = kMargin;
    placeWidget(_picture, kMargin + centred(inner, kPicture), y, kPicture, kPicture);
    y += kPicture + kSpacing;
    _dividerY = y;
    y += 1 + kSpacing;
    y += place(_arabic, kMargin, y, inner) + kSpacing;
    y += place(_trade, kMargin, y, inner) + kSpacing + 6;

    // The price row: at the start the badge, the active ingredient and the unit price; at the end
    // the price and the old price, centred on each other.
    const int endWidth = qMax(naturalWidth(_price), _oldPrice >= 0 ? naturalWidth(_oldPrice) : 0);
    // The price column gets its natural width first and the start column takes the rest, less a
    // gap of 12. At width 500 inner is 460; an end column of 120 leaves 328, endX is 360, and the
    // column ends at 480, exactly one margin from the edge.
    const int startWidth = qMax(1, inner - 12 - endWidth);
    // Both columns start from the same y and grow separately.
    int start = y;
    start += place(_badge, kMargin, start, qMin(naturalWidth(_badge), startWidth)) + 6;
    start += place(_active, kMargin, start, startWidth) + 6;
    // The caption takes no more than its own width, so the amount follows directly after it. The
    // line is as high as the taller of the two.
    const int caption = qMin(naturalWidth(_unitCaption), startWidth);
    const int unitLine = place(_unitCaption, kMargin, start, caption);
    start += qMax(unitLine, place(_unitValue, kMargin + caption, start, naturalWidth(_unitValue)));

    const int endX = kMargin + startWidth + 12;
    int end = y;
    const int priceWidth = naturalWidth(_price);
    end += place(_price, endX + centred(endWidth, priceWidth), end, priceWidth);
    if (_oldPrice >= 0) {
        end += 4;
        const int oldWidth = naturalWidth(_oldPrice);
        end += place(_oldPrice, endX + centred(endWidth, oldWidth), end, oldWidth);
    }
    // The taller column decides the height, whether that is a long active ingredient or the two
    // prices.
    return qMax(start, end) + kMargin;
}

// Uses the _dividerY left by the last arrange. The rectangle goes through visual(), and its width
// is kept from turning negative on a very narrow card.
void MedicineCardSheet::paintDecorations(QPainter& painter)
{
    painter.fillRect(visual(kMargin, _dividerY, qMax(0, arrangedWidth() - 2 * kMargin), 1), theme::sectionOutline);
}

} // namespace vantel
