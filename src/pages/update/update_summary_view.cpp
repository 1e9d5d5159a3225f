/*
 * Builds and fills the result page of an update: a headline, a row of count tiles, a searchable
 * table of changes and two buttons. The constructor chains table, filter and model and wires the
 * search field to the filter. After that, setSummary writes the tile counts and resets the model,
 * which in turn refreshes the line counting the listed changes. The view carries out neither undo
 * nor navigation itself; it emits signals, and setUndoState tells it how to show the undo button.
 */
#include "pages/update/update_summary_view.h"

#include "pages/update/update_changes_model.h"
#include "ui/parts/page_parts.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace vantel {

namespace {

// Names both numbers just when the search hides something: 40 of 40 gives the short form with 40,
// while 3 of 40 gives the form with both.
QString countLine(int shown, int total)
{
    if (shown == total)
        return QStringLiteral("%1 تغيير في القائمة").arg(total);
    return QStringLiteral("%1 من %2 تغيير").arg(shown).arg(total);
}

} // namespace

UpdateSummaryView::UpdateSummaryView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("updateSummary"));

    _headline = new QLabel(this);
    _headline->setObjectName(QStringLiteral("summaryHeadline"));
    _headline->setFont(theme::font(13, true));
    _headline->setWordWrap(true);
    auto* headRow = new QHBoxLayout;
    headRow->setSpacing(10);
    headRow->addWidget(icons::label(QStringLiteral("assignment_turned_in"), theme::green, 30, this));
    headRow->addWidget(_headline, 1);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    tiles->addWidget(
        _tile(QStringLiteral("added"), QStringLiteral("أصناف جديدة"), QStringLiteral("add_circle"), theme::blue));
    tiles->addWidget(_tile(QStringLiteral("removed"), QStringLiteral("أصناف حُذفت"), QStringLiteral("remove_circle"),
                           theme::blueGrey));
    tiles->addWidget(
        _tile(QStringLiteral("up"), QStringLiteral("أسعار ارتفعت"), QStringLiteral("trending_up"), theme::red));
    tiles->addWidget(_tile(QStringLiteral("down"), QStringLiteral("أسعار انخفضت"), QStringLiteral("trending_down"),
                           theme::darkGreen));
    tiles->addWidget(
        _tile(QStringLiteral("unchanged"), QStringLiteral("بلا تغيير"), QStringLiteral("check_circle"), theme::teal));
    // The one tile kept in a member, because setSummary hides it when there is nothing to count on
    // it.
    _otherTile =
        _tile(QStringLiteral("other"), QStringLiteral("سعر غير رقمي تغير"), QStringLiteral("help"), theme::purple);
    tiles->addWidget(_otherTile);

    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("changesSearch"));
    _search->setPlaceholderText(QStringLiteral("ابحث في التغييرات باسم الصنف..."));
    _search->setClearButtonEnabled(true);
    ui::setFramed(_search);
    _listCount = new QLabel(this);
    _listCount->setObjectName(QStringLiteral("changesCount"));
    ui::setTone(_listCount, "muted");
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(_search, 1);
    searchRow->addWidget(_listCount);

    _model = new UpdateChangesModel(this);
    _filter = new UpdateChangesFilter(this);
    // The table sees the model through the filter, so row numbers in the table are proxy rows and
    // have to be mapped before they are used on the model.
    _filter->setSourceModel(_model);
    _table = new QTableView(this);
    _table->setObjectName(QStringLiteral("changesTable"));
    _table->setModel(_filter);
    _table->setSortingEnabled(true);
    // Follows setSortingEnabled, which at once sorts by the header's current column; this call
    // then sets the wanted start. Descending puts the largest rise first, then smaller rises, then
    // falls, and last the rows with no difference to show.
    _table->sortByColumn(UpdateChangesModel::Difference, Qt::DescendingOrder);
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setSelectionMode(QAbstractItemView::SingleSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setAlternatingRowColors(true);
    _table->setShowGrid(false);
    _table->setWordWrap(false);
    _table->verticalHeader()->hide();
    _table->verticalHeader()->setDefaultSectionSize(34);
    // Needs the model to be set already, as a single section can be addressed only once it exists.
    // The call for all sections comes first, since after the next line it would turn the
    // stretching name column back to fixed.
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _table->horizontalHeader()->setSectionResizeMode(UpdateChangesModel::Name, QHeaderView::Stretch);
    _table->horizontalHeader()->setDefaultSectionSize(120);
    _table->horizontalHeader()->setHighlightSections(false);
    _table->setTextElideMode(Qt::ElideMiddle);
    _table->setAccessibleName(QStringLiteral("قائمة تغييرات التحديث"));

    _undo =
        new QPushButton(icons::icon(QStringLiteral("undo"), theme::red, 20), QStringLiteral("تراجع عن التحديث"), this);
    _undo->setObjectName(QStringLiteral("undoUpdateButton"));
    ui::setButtonLook(_undo, "outline");
    _undo->setCursor(Qt::PointingHandCursor);
    _back =
        new QPushButton(icons::icon(QStringLiteral("search"), Qt::white, 20), QStringLiteral("العودة إلى البحث"), this);
    _back->setObjectName(QStringLiteral("backToSearchButton"));
    ui::setButtonLook(_back, "primary");
    _back->setCursor(Qt::PointingHandCursor);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(_back);
    buttons->addStretch(1);
    buttons->addWidget(_undo);
    // Clicks are passed on as signals, so whoever owns the view decides what happens and reports
    // the undo back through setUndoState.
    connect(_undo, &QPushButton::clicked, this, &UpdateSummaryView::undoRequested);
    connect(_back, &QPushButton::clicked, this, &UpdateSummaryView::backRequested);

    // Compares the rows left by the filter with all rows of the model.
    const auto showCount = [this] { _listCount->setText(countLine(_filter->rowCount(), _model->rowCount())); };
    connect(_search, &QLineEdit::textChanged, this, [this, showCount](const QString& text) {
        // The filter must be updated before counting, otherwise the line would show the count for
        // the previous text.
        _filter->setSearchText(text);
        showCount();
    });
    // Directly connected slots run in the order they were connected. The filter connected itself
    // to the model in setSourceModel above, so it has already dealt with the reset when this count
    // is taken. Moving this line above that call could show a stale count.
    connect(_model, &QAbstractItemModel::modelReset, this, showCount);

    // The widgets were created as children of the view; adding the layouts that hold them to the
    // card's layout moves them into the card.
    QFrame* card = ui::panel(QStringLiteral("summaryCard"), this);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(14);
    layout->addLayout(headRow);
    layout->addLayout(tiles);
    layout->addLayout(searchRow);
    layout->addWidget(_table, 1);
    layout->addLayout(buttons);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
}

// Builds one tile starting at 0. The name is a key, not a caption: "added" yields the object names
// "addedTile" and "addedCount", and setSummary and countText find the number by the latter.
// Renaming a key here means renaming it there too.
QWidget* UpdateSummaryView::_tile(const QString& name, const QString& caption, const QString& icon,
                                  const QColor& colour)
{
    QFrame* tile = ui::panel(name + QStringLiteral("Tile"), this, "section");
    auto* number = new QLabel(QStringLiteral("0"), tile);
    number->setObjectName(name + QStringLiteral("Count"));
    number->setFont(theme::font(18, true));
    number->setAlignment(Qt::AlignCenter);
    QPalette p = number->palette();
    p.setColor(QPalette::WindowText, colour);
    number->setPalette(p);
    auto* text = new QLabel(caption, tile);
    text->setFont(theme::font(10, true));
    text->setAlignment(Qt::AlignCenter);
    ui::setTone(text, "muted");
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(icons::label(icon, colour, 22, tile));
    top->addWidget(number);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(tile);
    layout->setContentsMargins(8, 10, 8, 10);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addWidget(text);
    tile->setAccessibleName(caption);
    return tile;
}

// Fills the tiles and the table from one summary; null is treated as a default-constructed one.
// The search text is left alone, so a filter typed earlier also applies to the new list.
void UpdateSummaryView::setSummary(std::shared_ptr<const cataloguechanges::Summary> summary)
{
    const cataloguechanges::Summary empty;
    const cataloguechanges::Summary& s = summary ? *summary : empty;
    const std::pair<const char*, qint64> counts[] = {
        {"added", s.added}, {"removed", s.removed},     {"up", s.up},
        {"down", s.down},   {"unchanged", s.unchanged}, {"other", s.other}};
    for (const auto& [name, value] : counts) {
        // The search goes through all nested children, so it finds labels inside the tiles. A key
        // without a label is skipped.
        if (auto* label = findChild<QLabel*>(QLatin1String(name) + QStringLiteral("Count")))
            label->setText(QString::number(value));
    }
    _otherTile->setVisible(s.other > 0);
    // Comes last because the pointer is given away here, after the counts have been read. The
    // reset it causes also updates the count line.
    _model->setSummary(std::move(summary));
}

void UpdateSummaryView::setHeadline(const QString& text, const char* tone)
{
    _headline->setText(text);
    ui::setTone(_headline, tone);
}

// Offered shows a usable button, Running keeps it visible but disabled so it can't be pressed
// twice, and Done hides it.
void UpdateSummaryView::setUndoState(UndoState state)
{
    _undo->setVisible(state != UndoState::Done);
    _undo->setEnabled(state == UndoState::Offered);
}

// Reads the number back from the label itself, so it gives what is on screen. An unknown key gives
// an empty string.
QString UpdateSummaryView::countText(const QString& tile) const
{
    const auto* label = findChild<QLabel*>(tile + QStringLiteral("Count"));
    return label ? label->text() : QString();
}

} // namespace vantel
