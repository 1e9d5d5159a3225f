#pragma once
// The list of an instant update's changes (name, old price, new price, difference, kind) as a
// table model, and the proxy that searches it by name and sorts it by value.
#include "data/update/catalogue_changes.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <memory>

namespace vantel {

class UpdateChangesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Name, OldPrice, NewPrice, Difference, KindColumn, ColumnCount };
    // The value a column sorts by: numbers for prices and differences, folded text for names.
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit UpdateChangesModel(QObject* parent = nullptr);

    void setSummary(std::shared_ptr<const cataloguechanges::Summary> summary);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QString kindText(cataloguechanges::Kind kind);

private:
    std::shared_ptr<const cataloguechanges::Summary> _summary;
};

class UpdateChangesFilter : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit UpdateChangesFilter(QObject* parent = nullptr);
    // Names that contain the text, compared as the quick search compares them (Arabic forms and case).
    void setSearchText(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString _folded;
};

} // namespace vantel
