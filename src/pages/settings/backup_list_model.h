#pragma once
// The automatic backups offered for a restore (date, kind, size, and the medicines and invoices
// each copy holds, read after the list is shown), newest first, as a table model.
#include "data/backup/backup_files.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <array>

namespace vantel {

class BackupListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Date, KindColumn, Size, Medicines, Invoices, ColumnCount };
    // The copy's path, on every cell of its row.
    static constexpr int PathRole = Qt::UserRole;

    explicit BackupListModel(QObject* parent = nullptr);

    // Replaces the rows; their counts read "…" until setCounts().
    void setEntries(const QList<backups::Entry>& entries);
    // What the copy at `path` holds, or that it is damaged.
    void setCounts(const QString& path, const DbResult<backups::Inspection>& inspection);
    QString pathAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row
    {
        QString path;
        std::array<QString, ColumnCount> texts;
    };
    QList<Row> _rows;
};

} // namespace vantel
