#include "data/search/catalogue_rows.h"

#include "data/db/statement.h"

#include <QHash>
#include <algorithm>
#include <map>
#include <sqlite3.h>
#include <vector>

namespace vantel {

namespace catalogue {

namespace {

// The column names of a statement, read once, and the order in which a QVariantMap keeps them:
// a row's map is then built by appending at its end instead of searching for each key.
struct Columns
{
    QStringList names;
    std::vector<int> mapOrder;

    bool ready() const { return !names.isEmpty(); }
    void read(const Statement& st, int limit)
    {
        const int n = limit < 0 ? st.columnCount() : std::min(limit, st.columnCount());
        for (int i = 0; i < n; ++i)
            names << st.columnName(i);
        std::vector<int> order(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            order[size_t(i)] = i;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return names[a] < names[b]; });
        // A name that appears twice keeps its last column, as repeated inserts would.
        for (size_t i = 0; i < order.size(); ++i) {
            if (i + 1 < order.size() && names[order[i]] == names[order[i + 1]])
                continue;
            mapOrder.push_back(order[i]);
        }
    }
    QVariantMap row(const Statement& st) const
    {
        std::map<QString, QVariant> m;
        for (int i : mapOrder)
            m.emplace_hint(m.end(), names[i], st.value(i));
        return QVariantMap(std::move(m));
    }
};

// Where a column's value goes in a record.
struct Field
{
    OptInt MedicineModel::*integer = nullptr;
    OptText MedicineModel::*text = nullptr;
};

const QHash<QString, Field>& fieldsByName()
{
    static const QHash<QString, Field> fields = [] {
        using M = MedicineModel;
        const std::pair<const char*, Field> list[] = {
            {"id", {&M::id, nullptr}},
            {"original_id", {&M::original_id, nullptr}},
            {"name", {nullptr, &M::name}},
            {"arabic", {nullptr, &M::arabic}},
            {"oldprice", {nullptr, &M::oldprice}},
            {"price", {nullptr, &M::price}},
            {"active", {nullptr, &M::active}},
            {"img", {nullptr, &M::img}},
            {"description", {nullptr, &M::description}},
            {"company", {nullptr, &M::company}},
            {"dosage_form", {nullptr, &M::dosage_form}},
            {"units", {&M::units, nullptr}},
            {"barcode", {nullptr, &M::barcode}},
            {"route", {nullptr, &M::route}},
            {"pharmacology", {nullptr, &M::pharmacology}},
            {"sold_times", {&M::sold_times, nullptr}},
            {"Date_updated", {nullptr, &M::Date_updated}},
            {"cosmo", {&M::cosmo, nullptr}},
            {"barcode2", {nullptr, &M::barcode2}},
            {"qrcode", {nullptr, &M::qrcode}},
            {"uses", {nullptr, &M::uses}},
            {"dose", {nullptr, &M::dose}},
            {"custom", {&M::custom, nullptr}},
            {"shortage", {&M::shortage, nullptr}},
        };
        QHash<QString, Field> byName;
        for (const auto& [name, field] : list)
            byName.insert(QString::fromLatin1(name), field);
        Q_ASSERT(byName.size() == MedicineModel::columnNames().size());
        return byName;
    }();
    return fields;
}

// Where each column of a statement goes in a record.
std::vector<Field> fieldsOf(const Statement& st)
{
    std::vector<Field> fields;
    for (int i = 0; i < st.columnCount(); ++i)
        fields.push_back(fieldsByName().value(st.columnName(i)));
    return fields;
}

// The record of the current row; false when a value has a kind its field does not take.
bool readRecord(sqlite3_stmt* st, const std::vector<Field>& fields, MedicineModel& record)
{
    for (int i = 0; i < int(fields.size()); ++i) {
        const Field& f = fields[size_t(i)];
        if (!f.integer && !f.text)
            continue; // not a catalogue column
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER:
            if (!f.integer)
                return false;
            record.*(f.integer) = sqlite3_column_int64(st, i);
            break;
        case SQLITE_TEXT: {
            if (!f.text)
                return false;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            QString s = QString::fromUtf8(text, sqlite3_column_bytes(st, i));
            if (s.isNull())
                s = QLatin1String(""); // empty text stays text, never NULL
            record.*(f.text) = std::move(s);
            break;
        }
        default: // a real or a BLOB: no field takes it
            return false;
        }
    }
    return true;
}

struct KeyedStatements
{
    Statement main;
    Statement custom;
    KeyedStatements(sqlite3* db)
        : main(db, QStringLiteral("SELECT * FROM druglist WHERE id = ?"), Statement::kept)
        , custom(db, QStringLiteral("SELECT * FROM custom_druglist WHERE id = ?"), Statement::kept)
    {
    }
    bool ok() const { return main.ok() && custom.ok(); }
    DbFailure failure() const { return !main.ok() ? main.failure() : custom.failure(); }
    // Positions the statement of `key`'s table on its row; null on error or when there is none.
    Statement* seek(const TableKey& key, DbFailure& failure)
    {
        Statement& st = key.table == 0 ? main : custom;
        st.reset();
        st.bind(1, key.id);
        if (st.step())
            return &st;
        failure =
            st.ok() ? DbFailure{DbFailureKind::Other, QStringLiteral("row %1 vanished").arg(key.id), {}} : st.failure();
        return nullptr;
    }
};

} // namespace

DbResult<QList<QVariantMap>> collectRows(sqlite3* db, const QString& sql, const QVariantList& args, int columns)
{
    Statement st(db, sql, Statement::kept);
    if (!st.bindAll(args))
        return DbResult<QList<QVariantMap>>::fail(st.failure());
    Columns names;
    QList<QVariantMap> rows;
    while (st.step()) {
        if (!names.ready())
            names.read(st, columns);
        rows.append(names.row(st));
    }
    if (!st.ok())
        return DbResult<QList<QVariantMap>>::fail(st.failure());
    return DbResult<QList<QVariantMap>>::of(std::move(rows));
}

DbResult<QList<QVariantMap>> rowMapsOf(sqlite3* db, const QList<TableKey>& keys)
{
    using R = DbResult<QList<QVariantMap>>;
    KeyedStatements statements(db);
    if (!statements.ok())
        return R::fail(statements.failure());
    Columns names[2];
    QList<QVariantMap> rows;
    rows.reserve(keys.size());
    for (const TableKey& key : keys) {
        DbFailure failure;
        Statement* st = statements.seek(key, failure);
        if (!st)
            return R::fail(failure);
        Columns& c = names[key.table == 0 ? 0 : 1];
        if (!c.ready())
            c.read(*st, -1);
        rows.append(c.row(*st));
    }
    return R::of(std::move(rows));
}

DbResult<QList<MedicineModel>> recordsOf(sqlite3* db, const QList<TableKey>& keys)
{
    using R = DbResult<QList<MedicineModel>>;
    KeyedStatements statements(db);
    if (!statements.ok())
        return R::fail(statements.failure());
    std::vector<Field> fields[2];
    QList<MedicineModel> records;
    records.reserve(keys.size());
    for (const TableKey& key : keys) {
        DbFailure failure;
        Statement* st = statements.seek(key, failure);
        if (!st)
            return R::fail(failure);
        std::vector<Field>& f = fields[key.table == 0 ? 0 : 1];
        if (f.empty())
            f = fieldsOf(*st);
        MedicineModel record;
        if (!readRecord(st->handle(), f, record))
            return R::fail(QStringLiteral("type error in row %1").arg(key.id));
        record.source = key.table == 0 ? CatalogueTable::Druglist : CatalogueTable::Custom;
        records.append(std::move(record));
    }
    return R::of(std::move(records));
}

DbResult<QList<MedicineModel>> recordsOf(sqlite3* db, const QString& sql, const QVariantList& args)
{
    using R = DbResult<QList<MedicineModel>>;
    Statement st(db, sql, Statement::kept);
    if (!st.bindAll(args))
        return R::fail(st.failure());
    const std::vector<Field> fields = fieldsOf(st);
    // The reference statements name each row's table (0 druglist, 1 custom_druglist).
    int tableColumn = -1;
    for (int i = 0; i < st.columnCount(); ++i) {
        if (st.columnName(i) == QLatin1String("listing_table"))
            tableColumn = i;
    }
    QList<MedicineModel> records;
    while (st.step()) {
        MedicineModel record;
        if (!readRecord(st.handle(), fields, record))
            return R::fail(QStringLiteral("type error in row %1 of the listing").arg(records.size()));
        if (tableColumn >= 0)
            record.source =
                sqlite3_column_int(st.handle(), tableColumn) == 0 ? CatalogueTable::Druglist : CatalogueTable::Custom;
        records.append(std::move(record));
    }
    if (!st.ok())
        return R::fail(st.failure());
    return R::of(std::move(records));
}

} // namespace catalogue

} // namespace vantel
