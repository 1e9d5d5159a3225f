/*
 * Builds the guide's entry page: a title, a hint and a scrolling grid with one tile per use
 * category. The constructor decodes the pictures together, creates the tiles and then evens out
 * their name heights. A click on a tile goes to _openCategory, which pushes an ItemUsePage for
 * that category onto the enclosing page stack.
 */
#include "pages/uses/uses_page.h"

#include "data/catalogue/use_categories.h"
#include "pages/uses/item_use_page.h"
#include "pages/uses/use_tile.h"
#include "ui/parts/page_stack.h"
#include "ui/theme/theme.h"
#include "ui/views/flow_layout.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace vantel {

UsesPage::UsesPage(QWidget* parent)
    : UsesPage(defaultPicturePrefix(), parent)
{
}

UsesPage::UsesPage(const QString& picturePrefix, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("usesPage"));

    auto* title = new QLabel(QStringLiteral("دليل الاستعمالات الطبية والدوائية"), this);
    title->setObjectName(QStringLiteral("usesTitle"));
    title->setFont(theme::font(18, true));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);

    auto* hint = new QLabel(QStringLiteral("اختر التصنيف الطبي لعرض الأدوية المسجلة بداخله فورا:"), this);
    hint->setObjectName(QStringLiteral("usesHint"));
    hint->setFont(theme::font(11));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    QPalette hintPalette = hint->palette();
    hintPalette.setColor(QPalette::WindowText, theme::grey);
    hint->setPalette(hintPalette);

    // Created without a parent; setWidget() below hands it to the scroll area, which then owns it
    // and the tiles in it.
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("usesGrid"));
    auto* flow = new FlowLayout(grid, 16, 16);
    flow->setContentsMargins(8, 8, 8, 16);
    QStringList pictures;
    for (const UseCategory& category : useCategories())
        pictures << picturePrefix + category.img;
    // Has to run before the tiles are made, since each tile looks its picture up by path and
    // density. The paths must be built exactly as in the loop below, or the tiles would decode
    // their pictures again one by one.
    UseTile::preparePictures(pictures, devicePixelRatioF());
    for (const UseCategory& category : useCategories()) {
        auto* tile = new UseTile(category, picturePrefix + category.img, grid);
        // The tile carries its own copy of the category, so the click needs no index into the
        // category list.
        connect(tile, &UseTile::clicked, this, [this, tile] { _openCategory(tile->category()); });
        flow->addWidget(tile);
        _tiles.append(tile);
    }
    // Every name shown whole: the tiles all take the height of the longest, so the rows line up.
    int nameHeight = 0;
    // Two passes are needed, because the tallest name is known only after every tile has been
    // measured. If the needs are 30, 48 and 34, all three tiles are given 48.
    for (const UseTile* tile : std::as_const(_tiles))
        nameHeight = std::max(nameHeight, tile->nameHeightNeeded());
    for (UseTile* tile : std::as_const(_tiles))
        tile->setNameHeight(nameHeight);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("usesScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The grid follows the width of the viewport, so the flow layout wraps the tiles anew when the
    // window changes size.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(grid);
    // Tiles paint their own cards; the page's background shows between them.
    scroll->viewport()->setAutoFillBackground(false);
    grid->setAutoFillBackground(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 20, 16, 0);
    column->setSpacing(8);
    column->addWidget(title);
    column->addWidget(hint);
    column->addSpacing(8);
    column->addWidget(scroll, 1);
}

QString UsesPage::defaultPicturePrefix() { return QStringLiteral(":/assets/usesimg/"); }

void UsesPage::_openCategory(const UseCategory& category)
{
    // Looked up before the new page is made: without a stack the click does nothing, and no page
    // is created that nobody would own.
    PageStack* stack = PageStack::of(this);
    if (!stack)
        return;
    // The English text is the key the medicines are read by, the Arabic one only what the user
    // sees. The page starts its first read in its constructor, before it is pushed.
    auto* page = new ItemUsePage(category.english_uses, category.arabic_uses);
    stack->push(page, QStringLiteral("أدوية: ") + category.arabic_uses, theme::green, Qt::white);
}

} // namespace vantel
