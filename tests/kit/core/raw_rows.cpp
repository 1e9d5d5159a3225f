/*
 * Runs a query through the SQLite C API and writes its rows as text lines that show each value's
 * storage kind. Rows read raw and catalogue records both end in the same line writer, so two
 * listings can be compared as plain string lists. Errors travel as failed results until they
 * become a line of their own.
 */
#include "raw_rows.h"

#include "data/catalogue/catalogue_queries.h"

#include <algorithm>
#include <sqlite3.h>

using namespace vantel;

namespace rawrows {

DbResult<QList<QVariantMap>> read(sqlite3* db, const QString& sql, const QVariantList& args)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // No statement exists after a failed prepare, so this early return has nothing to finalize.
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK)
        return DbResult<QList<QVariantMap>>::fail(QString::fromUtf8(sqlite3_errmsg(db)));
    // SQLite numbers its parameters from 1, the list from 0. An argument that is not a QString is
    // bound as an integer, so callers pass texts and whole numbers only.
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& a = args.at(i);
        if (a.typeId() == QMetaType::QString) {
            const QByteArray t = a.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes: t is gone at the end of this block,
            // before the first step.
            sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(st, i + 1, a.toLongLong());
        }
    }
    QList<QVariantMap> rows;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantMap row;
        const int n = std::min(24, sqlite3_column_count(st));
        for (int c = 0; c < n; ++c) {
            QVariant v;
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                v = QVariant::fromValue<qlonglong>(sqlite3_column_int64(st, c));
                break;
            case SQLITE_FLOAT:
                v = sqlite3_column_double(st, c);
                break;
            case SQLITE_TEXT:
                v = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                      sqlite3_column_bytes(st, c));
                if (v.toString().isNull())
                    v = QString("");
                break;
            case SQLITE_BLOB:
                v = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
                break;
            // An SQL NULL leaves v invalid, which describe writes as "null".
            default:
                break;
            }
            row.insert(QString::fromUtf8(sqlite3_column_name(st, c)), v);
        }
        rows << row;
    }
    // The message is fetched before the statement is finalized, while the failed step is still the
    // connection's latest call. Rows collected before a failure are dropped.
    const QString error = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    if (!error.isEmpty())
        return DbResult<QList<QVariantMap>>::fail(error);
    return DbResult<QList<QVariantMap>>::of(rows);
}

QString describe(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return "null";
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return "int:" + QString::number(v.toLongLong());
    case QMetaType::Double:
        // Seventeen significant digits tell any two different doubles apart: 0.1 becomes
        // "real:0.10000000000000001".
        return "real:" + QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QString:
        return "text:" + v.toString();
    case QMetaType::QByteArray:
        return "blob:" + QString::fromLatin1(v.toByteArray().toHex());
    default:
        return QString("other(%1):%2").arg(v.typeName(), v.toString());
    }
}

QStringList linesOf(const QList<QVariantMap>& rows)
{
    // Sorted because a QVariantMap lists its keys in sorted order, and the comparison below is
    // sensitive to order.
    static const QStringList columns = [] {
        QStringList names = MedicineModel::columnNames();
        std::sort(names.begin(), names.end());
        return names;
    }();
    QStringList lines;
    for (const QVariantMap& row : rows) {
        QStringList cells;
        // An unexpected set of columns adds a leading cell that names them, so such a row cannot
        // pass for a catalogue row with the same values.
        if (row.keys() != columns)
            cells << "<columns " + row.keys().join(",") + ">";
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            cells << describe(it.value());
        lines << cells.join(" | ");
    }
    return lines;
}

QStringList linesOf(const QList<MedicineModel>& records)
{
    QList<QVariantMap> rows;
    for (const MedicineModel& r : records) {
        QVariantMap row;
        // Going through a map puts the cells in the same key order as rows that were read raw.
        for (const auto& [column, value] : r.toMap())
            row.insert(column, value);
        rows << row;
    }
    return linesOf(rows);
}

QStringList recordLinesOf(const DbResult<QList<QVariantMap>>& rows)
{
    if (!rows.ok())
        return {"error: " + rows.sentence()};
    const DbResult<QList<MedicineModel>> records = catalogue::toModels(rows);
    return records.ok() ? linesOf(records.value) : QStringList{"conversion failed"};
}

} // namespace rawrows
