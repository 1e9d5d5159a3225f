#pragma once
// A framed panel that paints its texts itself instead of holding a label per text: each text is
// shaped once and only broken into lines again when the panel's width changes, and the panel is
// polished as one widget. The texts marked selectable can be selected with the mouse and copied
// (Ctrl+C or the context menu), as a selectable label's can; every text is a child of the panel's
// accessible interface, so a screen reader reads them as it read the labels. Subclasses place the
// texts (and any child widgets) in arrange().
#include <QFrame>
#include <QMargins>
#include <QTextLayout>
#include <memory>
#include <vector>

namespace vantel {

class TextSheet : public QFrame
{
    Q_OBJECT
public:
    struct Text
    {
        QString name; // what tests and the accessible tree know it by
        QString text;
        QFont font;
        QColor colour;
        Qt::LayoutDirection direction = Qt::RightToLeft; // of the paragraph; Auto: its first strong letter's
        Qt::Alignment alignment = Qt::AlignRight | Qt::AlignAbsolute; // leading: the sheet's leading edge
        bool wrap = true;
        bool selectable = true;
        QColor chip{};      // the background of a rounded chip behind the text; invalid: none
        QMargins padding{}; // between the chip's edge and its text
        QString reading{};  // what a screen reader says instead of the text; empty: the text
    };

    explicit TextSheet(QWidget* parent = nullptr);
    ~TextSheet() override;

    int count() const { return int(_texts.size()); }
    const Text& textAt(int index) const { return _texts[size_t(index)].text; }
    int indexOf(const QString& name) const; // -1 when there is none
    // Where the text is painted, chip included, in the sheet's coordinates; empty when not shown.
    QRect rectAt(int index) const;
    // The text at `point`; -1 when none.
    int textAtPoint(const QPoint& point) const;

    // Characters [start, end) of text `index`, as a mouse drag selects them.
    void select(int index, int start, int end);
    QString selectedText() const;
    void copySelection() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Answers its index.
    int addText(Text text);
    // Places text `index` in a box `width` wide (chip padding included) whose top-left corner is
    // `x` from the sheet's leading edge and `y` from its top; answers the box's height.
    int place(int index, int x, int y, int width);
    // The width the text takes on one line, padding included.
    int naturalWidth(int index);
    // A child widget's box, `x` from the leading edge; only applied when arranging for the
    // sheet's own width.
    void placeWidget(QWidget* widget, int x, int y, int width, int height);
    // Places everything for `width` (inside the frame's border); answers the height it needs.
    virtual int arrange(int width) = 0;
    // Paints what is not text (dividers, glyphs) under the texts.
    virtual void paintDecorations(QPainter&) {}
    // The box `width` wide at `x` from the leading edge (inside the frame's border), in the
    // sheet's coordinates.
    QRect visual(int x, int y, int width, int height) const;
    int arrangedWidth() const { return _arrangedWidth; }
    // The offset from the leading edge that centres `width` in `room`, rounded as a layout does
    // (towards the left).
    int centred(int room, int width) const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Laid
    {
        Text text;
        std::unique_ptr<QTextLayout> layout;
        int laidWidth = -1; // the width its lines were broken for
        int height = 0;     // of the lines, padding left out
        QRect box;          // chip or text box, padding included; empty until placed
    };

    void _layOut(Laid& laid, int width);
    QMargins _frameMargins() const;
    void _arrangeFor(int width, bool placeChildren) const;
    void _ensureArranged() const;
    int _cursorAt(int index, const QPoint& point) const;
    QPointF _origin(const Laid& laid) const;

    std::vector<Laid> _texts;
    mutable int _arrangedWidth = -1;
    mutable int _arrangedHeight = 0;
    int _placedWidth = -1; // the width the child widgets were last placed for
    bool _placing = false;
    int _selected = -1; // the text holding the selection
    int _anchor = 0;
    int _cursor = 0;
    bool _dragging = false;
};

} // namespace vantel
