/*
 * Builds a window-modal dialog that lists keyboard shortcuts in one or two sections side by side,
 * inside a scroll area with a title above and a close button below. The constructor makes the
 * whole content once from the two entry lists, using section() for each block, so a sheet does not
 * follow later changes to them. openOver() is the way to show one without blocking: it creates the
 * sheet, has it delete itself on closing, opens it and gives it the focus.
 */
#include "ui/views/shortcut_help_sheet.h"

#include "ui/parts/page_parts.h"
#include "ui/theme/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vantel {

namespace {

// One section: its heading, then a row per shortcut (the key cap at the start, the action after it).
QWidget* section(const QString& objectName, const QString& heading, const QList<shortcuthelp::Entry>& entries)
{
    // Created without a parent; the layout it is added to hands it to the content widget, which
    // then owns it.
    auto* box = new QWidget;
    box->setObjectName(objectName);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(ui::heading(heading, objectName + QStringLiteral("Heading")));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    // The action column takes the spare width, so the key caps stay narrow and line up.
    grid->setColumnStretch(1, 1);
    for (int row = 0; row < entries.size(); ++row) {
        const shortcuthelp::Entry& entry = entries.at(row);
        auto* keys = new QLabel(shortcuthelp::keysText(entry.keys));
        keys->setObjectName(QStringLiteral("shortcutKeys"));
        keys->setProperty("chip", QStringLiteral("keys"));
        // Keeps a combination such as "Ctrl+S" in that order when the window itself runs right to
        // left.
        keys->setLayoutDirection(Qt::LeftToRight);
        keys->setAlignment(Qt::AlignCenter);
        keys->setFont(theme::font(10, true));
        keys->setMinimumWidth(110);
        auto* action = new QLabel(entry.action);
        action->setObjectName(QStringLiteral("shortcutAction"));
        action->setFont(theme::font(10.5));
        action->setWordWrap(true);
        // Read as one line by a screen reader: the action, then its key.
        action->setAccessibleName(shortcuthelp::withKeys(entry.action, entry.keys));
        grid->addWidget(keys, row, 0, Qt::AlignVCenter);
        grid->addWidget(action, row, 1, Qt::AlignVCenter);
    }
    column->addLayout(grid);
    return box;
}

} // namespace

// An empty pageEntries leaves out the page section and narrows the sheet from 900 to 480. The
// opening height follows the content up to a cap: a content hint of 400 opens at 550, one of 600
// at 680.
ShortcutHelpSheet::ShortcutHelpSheet(const QString& pageTitle, const QList<shortcuthelp::Entry>& pageEntries,
                                     const QList<shortcuthelp::Entry>& globalEntries, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("shortcutHelpSheet"));
    setWindowTitle(title());
    // setModal() alone would block the whole application; the next call narrows that to the
    // parent's window, so it has to come second.
    setModal(true);
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(pageEntries.isEmpty() ? 480 : 900);

    // The page's keys at the start, the global ones beside them: both lists fit without scrolling.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("shortcutHelpContent"));
    auto* sections = new QHBoxLayout(content);
    sections->setContentsMargins(4, 4, 12, 4);
    sections->setSpacing(32);
    if (!pageEntries.isEmpty())
        sections->addWidget(section(QStringLiteral("pageShortcuts"), pageTitle, pageEntries), 1, Qt::AlignTop);
    sections->addWidget(section(QStringLiteral("globalShortcuts"), QStringLiteral("في كل الصفحات"), globalEntries), 1,
                        Qt::AlignTop);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("shortcutHelpScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, so long actions wrap. With the horizontal bar
    // off, text that did not wrap would be cut.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);

    auto* heading = new QLabel(title());
    heading->setObjectName(QStringLiteral("shortcutHelpTitle"));
    heading->setFont(theme::font(14, true));

    auto* close = new QPushButton(QStringLiteral("إغلاق"));
    close->setObjectName(QStringLiteral("closeHelpButton"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // this one.
    close->setAutoDefault(false);
    close->setMinimumHeight(40);
    ui::setButtonLook(close, "outline");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);
    column->addWidget(heading);
    column->addWidget(scroll, 1);
    column->addWidget(close, 0, Qt::AlignLeading);
    // Tall enough for both lists without scrolling, where the window allows.
    resize(minimumWidth(), qMin(680, content->sizeHint().height() + 150));
}

ShortcutHelpSheet* ShortcutHelpSheet::openOver(QWidget* parent, const QString& pageTitle,
                                               const QList<shortcuthelp::Entry>& pageEntries,
                                               const QList<shortcuthelp::Entry>& globalEntries)
{
    auto* sheet = new ShortcutHelpSheet(pageTitle, pageEntries, globalEntries, parent);
    // The sheet is destroyed after it closes, so a caller that keeps the returned pointer must not
    // use it past that point.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    // Its keys (Esc closes it) must reach the sheet, not the page's own shortcuts under it.
    sheet->activateWindow();
    return sheet;
}

QString ShortcutHelpSheet::title() { return QStringLiteral("اختصارات لوحة المفاتيح"); }

} // namespace vantel
