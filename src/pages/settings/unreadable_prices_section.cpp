/*
 * Shows the medicines whose stored price is not a number and opens them for correction. refresh
 * asks the database for the total and the first listLimit rows, and _show rebuilds the model from
 * the answer and decides whether the section is visible. A button click, Enter or a double click
 * leads to _edit, which hands the row's id and table to the editor set from outside. When that
 * editor reports a save, refresh runs again, so the list follows the database and is never patched
 * by hand.
 */
#include "pages/settings/unreadable_prices_section.h"

#include "data/database_helper.h"
#include "ui/parts/page_parts.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "ui/views/cell_buttons_delegate.h"
#include "ui/views/left_to_right_delegate.h"
#include "util/async.h"

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace vantel {

namespace {

// The order is that of the header labels and of the cells built in _show. ColumnCount must stay
// last: it sizes the model and ends the cell loop.
enum Column { NameColumn, ArabicColumn, PriceColumn, KindColumn, ActionColumn, ColumnCount };

// Both roles sit on the name cell. Together they identify the medicine, and _edit reads them back
// from there whichever cell was activated.
constexpr int IdRole = Qt::UserRole + 1;
constexpr int TableRole = Qt::UserRole + 2;
// Rows shown before the list scrolls.
constexpr int kVisibleRows = 6;

// Shared by the button's definition and the cell's accessible text, so the two cannot drift apart.
QString editText() { return QStringLiteral("تصحيح السعر"); }

} // namespace

UnreadablePricesSection::UnreadablePricesSection(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("unreadablePricesSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);

    auto* heading = new QLabel(QStringLiteral("أصناف سعرها يحتاج إلى تصحيح :"), this);
    heading->setFont(theme::font(12, true));
    heading->setContentsMargins(0, 12, 0, 4);
    column->addWidget(heading);

    _countLabel = new QLabel(this);
    _countLabel->setObjectName(QStringLiteral("unreadablePricesLine"));
    _countLabel->setWordWrap(true);
    _countLabel->setFont(theme::font(11, true));
    ui::setTone(_countLabel, "warning");
    column->addWidget(_countLabel);

    _model = new QStandardItemModel(0, ColumnCount, this);
    _model->setHorizontalHeaderLabels({QStringLiteral("الاسم التجاري"), QStringLiteral("الاسم العربي"),
                                       QStringLiteral("السعر المسجل"), QStringLiteral("النوع"), QString()});
    _list = new QTableView(this);
    _list->setObjectName(QStringLiteral("unreadablePricesList"));
    _list->setModel(_model);
    _list->setAccessibleName(QStringLiteral("أصناف سعرها يحتاج إلى تصحيح"));
    _list->verticalHeader()->hide();
    _list->verticalHeader()->setDefaultSectionSize(36);
    _list->setSelectionBehavior(QAbstractItemView::SelectRows);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setProperty("slimScrollBars", true);
    // Trade names and the stored texts read left to right inside the Arabic table.
    auto* leftToRight = new LeftToRightDelegate(_list, Qt::AlignRight | Qt::AlignVCenter);
    _list->setItemDelegateForColumn(NameColumn, leftToRight);
    _list->setItemDelegateForColumn(PriceColumn, leftToRight);
    auto* actions = new CellButtonsDelegate(
        _list, {{QStringLiteral("editButton"), icons::icon(QStringLiteral("edit"), theme::blue, 20), editText()}},
        CellButtonsDelegate::Arrangement::Centred);
    _list->setItemDelegateForColumn(ActionColumn, actions);
    QHeaderView* header = _list->horizontalHeader();
    // The call without a column sets every section, so it has to come before the two exceptions;
    // placed after them it would stretch those columns too.
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionResizeMode(KindColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ActionColumn, QHeaderView::Fixed);
    header->resizeSection(ActionColumn, 60);
    header->setSectionsClickable(false);
    column->addWidget(_list);

    connect(actions, &CellButtonsDelegate::clicked, this,
            [this](const QModelIndex& index, int) { _edit(index.row()); });
    // Enter on a row, or a double click, opens it as the button does.
    connect(_list, &QAbstractItemView::activated, this, [this](const QModelIndex& index) { _edit(index.row()); });

    // Nothing has been read yet and no editor is set, so the section starts hidden and without its
    // button column; _show and setEditor change that.
    hide();
    _list->setColumnHidden(ActionColumn, true);
}

void UnreadablePricesSection::setEditor(MedicineEditor editor)
{
    _editor = std::move(editor);
    // Tests the member, since the parameter has been moved from. An empty editor takes the buttons
    // away again.
    _list->setColumnHidden(ActionColumn, !_editor);
}

// Can be called again before an earlier read has answered. Each call takes a new number and only
// the newest answer is shown; an overtaken one is dropped without refreshed(). A failed read that
// is still current does emit it, after its sentence is shown.
void UnreadablePricesSection::refresh()
{
    const quint64 request = _reading.next();
    using Found = DbResult<catalogue::CalculatorPage>;
    vantel::onReady(DatabaseHelper::instance().getMedicinesWithUnreadablePrice(listLimit), this,
                    [this, request](const Found& found) {
                        if (!_reading.isCurrent(request))
                            return;
                        _show(found.value.total, found.value.records, found.sentence());
                        emit refreshed();
                    });
}

// isHidden is true only when the section itself was hidden, so the line can be read even while the
// surrounding page is not on screen.
QString UnreadablePricesSection::countLine() const { return isHidden() ? QString() : _countLabel->text(); }

// With count 3 and listed 3 only the first sentence appears. With count 120 and listed 50 a second
// one says that the first 50 are shown and the rest follow as prices are corrected. A count of 1
// has its own singular wording.
QString UnreadablePricesSection::countText(qint64 count, qint64 listed)
{
    QString text = count == 1 ? QStringLiteral("صنف واحد سعره المسجل ليس رقماً، فيُحسب بسعر 0.00 حتى يُصحح.")
                              : QStringLiteral("%1 صنف سعرها المسجل ليس رقماً، فتُحسب بسعر 0.00 حتى تُصحح.").arg(count);
    if (listed < count)
        text += QStringLiteral(" تظهر أدناه أول %1 منها، ويظهر الباقي كلما صُحح صنف.").arg(listed);
    return text;
}

// `count` is the total found, while `records` may be just the first part of it. A non-empty
// `failure` marks a failed read and replaces the count line.
void UnreadablePricesSection::_show(qint64 count, const QList<MedicineModel>& records, const QString& failure)
{
    _count = count;
    // Removing the rows keeps the header labels, which clearing the whole model would drop.
    _model->removeRows(0, _model->rowCount());
    for (const MedicineModel& record : records) {
        QList<QStandardItem*> cells;
        for (int c = 0; c < ColumnCount; ++c) {
            auto* cell = new QStandardItem;
            cell->setEditable(false);
            cells << cell;
        }
        cells[NameColumn]->setText(record.name.value_or(QString()));
        // A missing id is stored as 0, but such a row is also marked disabled below, so the 0
        // never reaches the editor.
        cells[NameColumn]->setData(QVariant::fromValue<qlonglong>(record.id.value_or(0)), IdRole);
        cells[NameColumn]->setData(int(record.table()), TableRole);
        cells[ArabicColumn]->setText(record.arabic.value_or(QString()));
        const QString price = record.price.value_or(QString());
        // A missing price and an empty one look the same here; the placeholder keeps the cell from
        // seeming not to have loaded.
        cells[PriceColumn]->setText(price.isEmpty() ? QStringLiteral("(فارغ)") : price);
        cells[KindColumn]->setText(record.isCustom() ? QStringLiteral("مخصص") : QStringLiteral("الدليل"));
        cells[ActionColumn]->setData(editText(), Qt::AccessibleTextRole);
        // A row without a key cannot be opened.
        cells[ActionColumn]->setData(record.id.has_value(), CellButtonsDelegate::EnabledRole);
        _model->appendRow(cells);
    }
    _countLabel->setText(failure.isEmpty() ? countText(count, records.size())
                                           : QStringLiteral("تعذر فحص أسعار الأصناف: ") + failure);
    _fitListHeight();
    _list->setVisible(failure.isEmpty());
    // No medicines and no failure hides the whole section. After a failure it stays visible for
    // the sentence, with only the list hidden.
    setVisible(count > 0 || !failure.isEmpty());
}

void UnreadablePricesSection::_fitListHeight()
{
    // The height follows the rows within limits: 0 rows still get the room of 1, 3 rows get 3, and
    // 50 rows get 6 and scroll. Six rows of 36 make 216 pixels, plus the header and both frame
    // edges.
    const int rows = std::clamp(_model->rowCount(), 1, kVisibleRows);
    _list->setFixedHeight(_list->horizontalHeader()->sizeHint().height() +
                          rows * _list->verticalHeader()->defaultSectionSize() + 2 * _list->frameWidth());
}

void UnreadablePricesSection::_edit(int row)
{
    if (!_editor || row < 0 || row >= _model->rowCount())
        return;
    // Enter and a double click do not pass through the button, so its disabled state has to be
    // checked here as well.
    if (!_model->item(row, ActionColumn)->data(CellButtonsDelegate::EnabledRole).toBool())
        return;
    const QStandardItem* cell = _model->item(row, NameColumn);
    _editor(this, cell->data(IdRole).toLongLong(), CatalogueTable(cell->data(TableRole).toInt()),
            [self = QPointer<UnreadablePricesSection>(this)] {
                if (self)
                    self->refresh();
            });
}

} // namespace vantel
