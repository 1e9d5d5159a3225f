#pragma once
// The invoice report's rows: serial, code, user, date, the invoice's items, its amount and a
// delete button. A reload updates the rows in place: rows that stay are changed, the rest
// inserted or removed.
#include "data/invoices/receipt_items.h"

#include <QAbstractTableModel>
#include <QList>
#include <QVariantMap>

namespace vantel {

class ReceiptsReportModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        SerialColumn,
        CodeColumn,
        UserColumn,
        DateColumn,
        ItemsColumn,
        CostColumn,
        DeleteColumn,
        PrintColumn
    };
    static constexpr int ColumnCount = PrintColumn + 1;
    enum Role {
        IdRole = Qt::UserRole + 1, // the invoice's id (qint64)
        ItemsRole,                 // QVariantList of QStringList{name, quantity, price}: the items table
    };

    // What the delete button says on hover and to screen readers.
    static QString deleteText();
    // What the print buttons say on hover and to screen readers.
    static QString printText();
    static QString pdfText();
    // The titles of the items table inside a row.
    static QStringList itemHeaders();

    explicit ReceiptsReportModel(QObject* parent = nullptr);

    void setInvoices(const QList<QVariantMap>& invoices);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row
    {
        qint64 id = 0;
        QString code;
        QString user;
        QString date;
        QList<QStringList> items; // name, quantity, price text
        QString cost;
    };
    static Row _rowFor(const QVariantMap& invoice);
    QString _text(int row, int column) const;

    QList<Row> _rows;
};

} // namespace vantel
