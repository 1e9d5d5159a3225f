#pragma once
// The columns of one of our SQLite tables as the server's statements name them: what the copy's
// schema declares, read back from SQLite itself so both sides always agree.
#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace vantel {

namespace shareddb {

struct Column
{
    QString name;
    QString type; // SQLite's declared type
    bool primaryKey = false;
    bool notNull = false;
    QString defaultValue;
};

QList<Column> columnsOf(sqlite3* db, const QString& table);
// The names quoted, each with `prefix` before it ("t." names them in a join).
QStringList quotedNames(const QList<Column>& columns, const QString& prefix = QString());
// The one primary key column (the mirrored tables have an integer id), or an empty name.
QString keyColumn(const QList<Column>& columns);

} // namespace shareddb

} // namespace vantel
