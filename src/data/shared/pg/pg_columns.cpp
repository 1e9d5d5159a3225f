#include "data/shared/pg/pg_columns.h"

#include "data/db/statement.h"
#include "data/shared/pg/pg_connection.h"

namespace vantel {

namespace shareddb {

QList<Column> columnsOf(sqlite3* db, const QString& table)
{
    QList<Column> columns;
    Statement info(db, QStringLiteral("SELECT name, type, pk, \"notnull\", dflt_value FROM pragma_table_info(?)"));
    info.bind(1, table);
    while (info.step())
        columns.append({info.value(0).toString(), info.value(1).toString().toUpper(), info.value(2).toInt() > 0,
                        info.value(3).toInt() != 0, info.value(4).toString()});
    return columns;
}

QStringList quotedNames(const QList<Column>& columns, const QString& prefix)
{
    QStringList names;
    for (const Column& column : columns)
        names << prefix + quoted(column.name);
    return names;
}

QString keyColumn(const QList<Column>& columns)
{
    QString key;
    for (const Column& column : columns) {
        if (column.primaryKey) {
            // A second key column means no single name identifies a row: keys (a, b) give an empty
            // name, as no key does.
            if (!key.isEmpty())
                return QString();
            key = column.name;
        }
    }
    return key;
}

} // namespace shareddb

} // namespace vantel
