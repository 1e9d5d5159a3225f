/*
 * Lays out, paints and selects several texts on one widget and exposes them to assistive
 * technology. A subclass adds texts with addText() and positions them in arrange(), where
 * naturalWidth() measures and place() breaks lines and stores a box. Arranging is lazy: painting,
 * hit testing and rectAt() go through _ensureArranged(), which calls arrange() again when the
 * width differs from the remembered one or the memory was reset. heightForWidth() runs the same
 * pass without moving child widgets. The input handlers share one selection, a text index with
 * anchor and cursor offsets, which paintEvent() highlights.
 */
#include "ui/text/text_sheet.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QWindow>
#include <cmath>

namespace vantel {

namespace {

constexpr int kChipRadius = 8;

// One text of a sheet for assistive technology: static text named by what it says.
class SheetTextInterface : public QAccessibleInterface
{
public:
    SheetTextInterface(TextSheet* sheet, int index)
        : _sheet(sheet)
        , _index(index)
    {
    }
    // The QPointer turns null when the sheet is destroyed, so an interface that outlives it
    // reports itself invalid.
    bool isValid() const override { return _sheet && _index < _sheet->count(); }
    // SheetInterface::indexOfChild() tells texts from child widgets by this null object.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return _sheet ? _sheet->window()->windowHandle() : nullptr; }
    QVector<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(_sheet.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return {};
        return _sheet->textAt(_index).text;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect box = _sheet->rectAt(_index);
        // Accessibility clients expect screen coordinates, while rectAt() answers in the sheet's
        // own.
        return QRect(_sheet->mapToGlobal(box.topLeft()), box.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        s.selectableText = isValid() && _sheet->textAt(_index).selectable;
        // A text that arrange() has not placed has an empty box; it still counts as a child but is
        // reported invisible.
        if (!isValid() || !_sheet->isVisible() || _sheet->rectAt(_index).isEmpty())
            s.invisible = true;
        return s;
    }

private:
    QPointer<TextSheet> _sheet;
    int _index;
};

// The sheet: its child widgets first, then its texts in reading order.
class SheetInterface : public QAccessibleWidget
{
public:
    explicit SheetInterface(TextSheet* sheet)
        : QAccessibleWidget(sheet, QAccessible::Grouping)
    {
    }
    ~SheetInterface() override
    {
        // No QObject stands behind these interfaces whose destruction would remove them from Qt's
        // registry, so they are deleted here by id.
        for (QAccessible::Id id : std::as_const(_ids))
            QAccessible::deleteAccessibleInterface(id);
    }
    // With 2 child widgets and 3 texts, indexes 0 and 1 are widgets and 2 to 4 are texts. child(),
    // indexOfChild() and childAt() must keep to this same offset.
    int childCount() const override { return QAccessibleWidget::childCount() + sheet()->count(); }
    QAccessibleInterface* child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        const int text = index - widgets;
        if (text < 0 || text >= sheet()->count())
            return nullptr;
        // Interfaces are created on first request and remembered by id, so repeated calls answer
        // the same object; indexOfChild() compares pointers and depends on that. An id of 0 marks
        // a text not requested yet.
        if (_ids.size() <= text)
            _ids.resize(sheet()->count(), 0);
        if (!_ids[text])
            _ids[text] = QAccessible::registerAccessibleInterface(new SheetTextInterface(sheet(), text));
        return QAccessible::accessibleInterface(_ids[text]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child && !child->object()) {
            for (int text = 0; text < _ids.size(); ++text) {
                if (_ids[text] && QAccessible::accessibleInterface(_ids[text]) == child)
                    return QAccessibleWidget::childCount() + text;
            }
            return -1;
        }
        return QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Texts are tried before widgets, so where the two overlap the text answers.
        const int text = sheet()->textAtPoint(sheet()->mapFromGlobal(QPoint(x, y)));
        if (text >= 0)
            return child(QAccessibleWidget::childCount() + text);
        return QAccessibleWidget::childAt(x, y);
    }

private:
    TextSheet* sheet() const { return static_cast<TextSheet*>(widget()); }
    mutable QList<QAccessible::Id> _ids;
};

QAccessibleInterface* sheetInterface(const QString& className, QObject* object)
{
    // Qt offers a factory the class names up the inheritance chain, so a subclass of TextSheet
    // matches here through its base.
    if (className == QLatin1String(TextSheet::staticMetaObject.className()) && object && object->isWidgetType())
        return new SheetInterface(static_cast<TextSheet*>(object));
    return nullptr;
}

} // namespace

TextSheet::TextSheet(QWidget* parent)
    : QFrame(parent)
{
    // A local static is initialized once, so only the first sheet installs the factory.
    static const bool installed = [] {
        QAccessible::installFactory(sheetInterface);
        return true;
    }();
    Q_UNUSED(installed);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Without tracking, moves are reported only while a button is held, and the cursor shape could
    // not change on hover.
    setMouseTracking(true);
}

TextSheet::~TextSheet() = default;

int TextSheet::addText(Text text)
{
    Laid laid;
    laid.text = std::move(text);
    // Selection offsets and copied text refer to this normalized string: "a\r\nb" is stored as
    // three characters.
    laid.text.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Copy and select-all arrive as key events, which need focus; a sheet without selectable texts
    // keeps its default policy.
    if (laid.text.selectable)
        setFocusPolicy(Qt::ClickFocus);
    _texts.push_back(std::move(laid));
    // Resetting both widths forces the next pass to call arrange() even if the sheet's width is
    // unchanged.
    _arrangedWidth = -1;
    _placedWidth = -1;
    updateGeometry();
    return int(_texts.size()) - 1;
}

int TextSheet::indexOf(const QString& name) const
{
    for (size_t i = 0; i < _texts.size(); ++i) {
        if (_texts[i].text.name == name)
            return int(i);
    }
    return -1;
}

QRect TextSheet::rectAt(int index) const
{
    _ensureArranged();
    return index >= 0 && index < count() ? _texts[size_t(index)].box : QRect();
}

void TextSheet::_layOut(Laid& laid, int width)
{
    // The layout is built on first use and kept until changeEvent() drops it. Font, alignment,
    // direction and wrapping are read only here, so changing them later has no effect on an
    // existing layout.
    if (!laid.layout) {
        // A text layout breaks lines only at a line separator: a stored line break becomes one,
        // character for character, so selections keep their offsets.
        QString shown = laid.text.text;
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        laid.layout = std::make_unique<QTextLayout>(shown, laid.text.font);
        // A text layout aligns as told: the leading edge is the sheet's, as it is a label's.
        QTextOption option(QStyle::visualAlignment(layoutDirection(), laid.text.alignment));
        option.setTextDirection(laid.text.direction);
        option.setWrapMode(laid.text.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        laid.layout->setTextOption(option);
        // With the cache on, the shaping result survives endLayout(), which is what makes breaking
        // for another width cheap.
        laid.layout->setCacheEnabled(true);
        laid.laidWidth = -1;
    }
    if (laid.laidWidth == width)
        return;
    // Breaking the lines again reuses the shaped glyphs of the first layout.
    QTextLayout& layout = *laid.layout;
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    laid.laidWidth = width;
    // Rounded up so the last line is not cut: two lines of 18.4 add up to 36.8 and take 37.
    laid.height = int(std::ceil(y));
}

int TextSheet::place(int index, int x, int y, int width)
{
    Laid& laid = _texts[size_t(index)];
    const QMargins& pad = laid.text.padding;
    // Padding wider than the box would leave zero or a negative line width, so at least 1 is used.
    _layOut(laid, qMax(1, width - pad.left() - pad.right()));
    laid.box = visual(x, y, width, laid.height + pad.top() + pad.bottom());
    return laid.box.height();
}

// Breaks the lines at the largest widget width, so only stored line breaks split the text and the
// widest line counts. This leaves the layout broken for that width: arrange() has to call place()
// afterwards, before the text is drawn.
int TextSheet::naturalWidth(int index)
{
    Laid& laid = _texts[size_t(index)];
    _layOut(laid, QWIDGETSIZE_MAX);
    qreal widest = 0;
    for (int i = 0; i < laid.layout->lineCount(); ++i)
        widest = qMax(widest, laid.layout->lineAt(i).naturalTextWidth());
    return int(std::ceil(widest)) + laid.text.padding.left() + laid.text.padding.right();
}

void TextSheet::placeWidget(QWidget* widget, int x, int y, int width, int height)
{
    // Only for the sheet's own width: a layout asking what height another width would take must
    // not move the children.
    if (_placing)
        widget->setGeometry(visual(x, y, width, height));
}

QRect TextSheet::visual(int x, int y, int width, int height) const
{
    // Inside the frame's border, as a layout would place them.
    const QMargins m = _frameMargins();
    // In a right-to-left sheet x counts from the right: with w = 300, x = 10 and a width of 100,
    // the box starts 190 from the inner left edge. Before the first arrangement the widget's
    // current width stands in.
    const int w = _arrangedWidth >= 0 ? _arrangedWidth : this->width() - m.left() - m.right();
    return QRect(m.left() + (isRightToLeft() ? w - x - width : x), m.top() + y, width, height);
}

void TextSheet::_arrangeFor(int width, bool placeChildren) const
{
    // The frame's border is outside what arrange() places.
    const QMargins m = _frameMargins();
    const int inner = qMax(0, width - m.left() - m.right());
    // The two widths are tracked apart because a height query arranges texts without moving
    // children. After heightForWidth(300), a sheet that becomes 300 wide already has matching text
    // boxes, but still needs a pass to place its widgets.
    if (inner == _arrangedWidth && (!placeChildren || inner == _placedWidth))
        return;
    auto* self = const_cast<TextSheet*>(this);
    // Set before arrange() runs, because visual() reads it to mirror the boxes. The const_cast
    // lets const queries refresh the arrangement on demand.
    self->_arrangedWidth = inner;
    self->_placing = placeChildren;
    self->_arrangedHeight = self->arrange(inner) + m.top() + m.bottom();
    self->_placing = false;
    if (placeChildren)
        self->_placedWidth = inner;
}

int TextSheet::centred(int room, int width) const
{
    const int free = room - width;
    // The odd pixel always falls on the right. With 5 free, left-to-right gives 2; right-to-left
    // gives 3 from the right edge, which also leaves 2 on the left.
    return isRightToLeft() ? free - free / 2 : free / 2;
}

QMargins TextSheet::_frameMargins() const
{
    const QRect inside = contentsRect();
    // QRect::right() and bottom() name the last pixel inside, hence the extra 1: in a 200 wide
    // frame with a border of 1, right() is 198 and the margin is 200 - 198 - 1 = 1.
    return QMargins(inside.left(), inside.top(), width() - inside.right() - 1, height() - inside.bottom() - 1);
}

void TextSheet::_ensureArranged() const { _arrangeFor(width(), true); }

int TextSheet::heightForWidth(int width) const
{
    // Afterwards the text boxes belong to the queried width. _ensureArranged() sees the mismatch
    // with the real width and arranges again before they are used for painting or hit testing.
    _arrangeFor(width, false);
    return _arrangedHeight;
}

QSize TextSheet::sizeHint() const
{
    // The hint is 360 wide unless the borders push the minimum beyond that, and its height is what
    // the texts need at that width.
    const int width = qMax(minimumSizeHint().width(), 360);
    return QSize(width, heightForWidth(width));
}

QSize TextSheet::minimumSizeHint() const
{
    const QMargins m = _frameMargins();
    return QSize(120 + m.left() + m.right(), 0);
}

QPointF TextSheet::_origin(const Laid& laid) const
{
    return QPointF(laid.box.left() + laid.text.padding.left(), laid.box.top() + laid.text.padding.top());
}

void TextSheet::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    _ensureArranged();
    QPainter p(this);
    paintDecorations(p);
    const QPalette& pal = palette();
    for (size_t i = 0; i < _texts.size(); ++i) {
        const Laid& laid = _texts[i];
        // A text that was never placed has an empty box and may have no layout yet, so this test
        // must come before the drawing below.
        if (laid.box.isEmpty() || !laid.box.intersects(event->rect()))
            continue;
        if (laid.text.chip.isValid()) {
            p.setRenderHint(QPainter::Antialiasing, true);
            QPainterPath chip;
            chip.addRoundedRect(QRectF(laid.box), kChipRadius, kChipRadius);
            p.fillPath(chip, laid.text.chip);
            p.setRenderHint(QPainter::Antialiasing, false);
        }
        QList<QTextLayout::FormatRange> selections;
        if (int(i) == _selected && _anchor != _cursor) {
            QTextLayout::FormatRange range;
            // A backward drag leaves the cursor before the anchor: anchor 7 and cursor 3 give
            // start 3 and length 4.
            range.start = qMin(_anchor, _cursor);
            range.length = qAbs(_cursor - _anchor);
            range.format.setBackground(pal.brush(QPalette::Highlight));
            range.format.setForeground(pal.brush(QPalette::HighlightedText));
            selections.append(range);
        }
        p.setPen(laid.text.colour);
        laid.layout->draw(&p, _origin(laid), selections);
    }
}

void TextSheet::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Arranging now moves the child widgets along with the resize instead of waiting for a paint.
    _ensureArranged();
}

int TextSheet::textAtPoint(const QPoint& point) const
{
    _ensureArranged();
    for (size_t i = 0; i < _texts.size(); ++i) {
        if (_texts[i].box.contains(point))
            return int(i);
    }
    return -1;
}

int TextSheet::_cursorAt(int index, const QPoint& point) const
{
    const Laid& laid = _texts[size_t(index)];
    const QPointF local = QPointF(point) - _origin(laid);
    const QTextLayout& layout = *laid.layout;
    if (layout.lineCount() == 0)
        return 0;
    if (local.y() < 0)
        return 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (local.y() < line.y() + line.height())
            return line.xToCursor(local.x());
    }
    return laid.text.text.size();
}

// An index of -1 clears the selection. Other values are stored unchecked and later used to index
// _texts, so callers must pass an existing text and offsets within it.
void TextSheet::select(int index, int start, int end)
{
    _selected = index;
    _anchor = start;
    _cursor = end;
    update();
}

QString TextSheet::selectedText() const
{
    if (_selected < 0 || _anchor == _cursor)
        return {};
    return _texts[size_t(_selected)].text.text.mid(qMin(_anchor, _cursor), qAbs(_cursor - _anchor));
}

void TextSheet::copySelection() const
{
    const QString text = selectedText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TextSheet::mousePressEvent(QMouseEvent* event)
{
    const int index = textAtPoint(event->position().toPoint());
    // Other buttons leave the selection alone, so a right click can open the menu and still copy
    // it.
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    if (index >= 0 && _texts[size_t(index)].text.selectable) {
        const int at = _cursorAt(index, event->position().toPoint());
        // The press starts an empty selection; dragging then moves only the cursor end.
        select(index, at, at);
        _dragging = true;
        setFocus(Qt::MouseFocusReason);
        return;
    }
    if (_selected >= 0)
        select(-1, 0, 0);
    QFrame::mousePressEvent(event);
}

void TextSheet::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // A drag stays with the text it began in, even when the pointer leaves its box, so a selection
    // never spans two texts.
    if (_dragging && _selected >= 0) {
        _cursor = _cursorAt(_selected, at);
        update();
        return;
    }
    const int index = textAtPoint(at);
    if (index >= 0 && _texts[size_t(index)].text.selectable)
        setCursor(Qt::IBeamCursor);
    else
        unsetCursor();
    QFrame::mouseMoveEvent(event);
}

void TextSheet::mouseReleaseEvent(QMouseEvent* event)
{
    if (_dragging && event->button() == Qt::LeftButton) {
        _dragging = false;
        // Where the platform has a selection clipboard, a selection goes there as a label's does.
        if (QGuiApplication::clipboard()->supportsSelection() && !selectedText().isEmpty())
            QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void TextSheet::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int index = textAtPoint(event->position().toPoint());
    if (event->button() != Qt::LeftButton || index < 0 || !_texts[size_t(index)].text.selectable) {
        QFrame::mouseDoubleClickEvent(event);
        return;
    }
    // The word under the pointer, as a double click selects it in a label.
    const QString& text = _texts[size_t(index)].text.text;
    const int at = qBound(0, _cursorAt(index, event->position().toPoint()), int(text.size()));
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(at);
    // At the start of a word the position itself is used, otherwise the boundary before it. In "ab
    // cde", offset 4 goes back to 3 and the next boundary is 6, selecting "cde"; offset 2 ends a
    // word, so it goes back to 0 and selects "ab".
    int start = words.isAtBoundary() && (words.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
                    ? at
                    : qMax(0, int(words.toPreviousBoundary()));
    words.setPosition(start);
    int end = int(words.toNextBoundary());
    if (end < 0)
        end = int(text.size());
    select(index, start, end);
    // Moving the pointer before the second release must not shrink the selected word.
    _dragging = false;
}

void TextSheet::keyPressEvent(QKeyEvent* event)
{
    // With nothing selected the key goes on to the base class, so a parent widget can handle it.
    if (event == QKeySequence::Copy && !selectedText().isEmpty()) {
        copySelection();
        event->accept();
        return;
    }
    // A single click is enough to set _selected, so clicking a text and pressing the shortcut
    // selects all of that text.
    if (event == QKeySequence::SelectAll && _selected >= 0) {
        select(_selected, 0, int(_texts[size_t(_selected)].text.text.size()));
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void TextSheet::contextMenuEvent(QContextMenuEvent* event)
{
    const int index = textAtPoint(event->pos());
    if (index < 0 || !_texts[size_t(index)].text.selectable) {
        QFrame::contextMenuEvent(event);
        return;
    }
    // popup() returns at once, so the menu lives on the heap and deletes itself when closed.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = menu->addAction(QStringLiteral("نسخ"), this, &TextSheet::copySelection);
    // Copy acts on the current selection, which may lie in another text; the entry below acts on
    // the text under the pointer.
    copy->setEnabled(_selected >= 0 && !selectedText().isEmpty());
    menu->addAction(QStringLiteral("تحديد الكل"), this,
                    [this, index] { select(index, 0, int(_texts[size_t(index)].text.text.size())); });
    menu->popup(event->globalPos());
}

void TextSheet::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // A new direction mirrors the boxes; a new border (the style sheet's) moves them.
    if (event->type() == QEvent::LayoutDirectionChange) {
        // Each layout's alignment was resolved against the old direction, so it is dropped and
        // _layOut() builds it anew.
        for (Laid& laid : _texts)
            laid.layout.reset();
    }
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::ContentsRectChange ||
        event->type() == QEvent::StyleChange) {
        // The width may be the same as before, so without this reset _arrangeFor() would return
        // early and keep the old boxes.
        _arrangedWidth = -1;
        _placedWidth = -1;
        updateGeometry();
        update();
    }
}

} // namespace vantel
