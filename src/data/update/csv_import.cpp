#include "data/update/csv_import.h"

#include "data/db/catalogue_indexes.h"
#include "data/db/db_error.h"
#include "data/db/transaction.h"
#include "data/update/csv_reader.h"

#include <QFile>
#include <sqlite3.h>

namespace vantel {

namespace csvimport {

namespace {

const QString kErrorPrefix = QStringLiteral("خطأ أثناء الاستيراد: ");
const QString kNothingImported =
    QStringLiteral("لا يحوي ملف الأصناف أي صنف يمكن استيراده (صفوف من ثلاثة حقول على الأقل بعد سطر العناوين، "
                   "تنتهي أسطرها بـ CR LF).");

// The file's 23 fields in order, and whether each goes into an INTEGER column.
constexpr int kFieldCount = 23;
constexpr bool kIntegerColumn[kFieldCount] = {
    true,  // original_id
    false, // name
    false, // arabic
    false, // oldprice
    false, // price
    false, // active
    false, // img
    false, // description
    false, // company
    false, // dosage_form
    true,  // units
    false, // barcode
    false, // route
    false, // pharmacology
    true,  // sold_times
    false, // Date_updated
    true,  // cosmo
    false, // barcode2
    false, // qrcode
    false, // uses
    false, // dose
    true,  // custom
    true,  // shortage
};

const char* const kInsertSql =
    "INSERT INTO druglist (original_id, name, arabic, oldprice, price, active, img, description, company, "
    "dosage_form, units, barcode, route, pharmacology, sold_times, Date_updated, cosmo, barcode2, qrcode, uses, "
    "dose, custom, shortage) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The failure of the last call on `db`, in SQLite's words as the import has always reported them.
DbFailure lastFailure(sqlite3* db)
{
    return dberror::fromCode(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

// One statement without rows.
DbStatus run(sqlite3* db, const QString& sql)
{
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
        return DbStatus::done();
    return DbStatus::fail(lastFailure(db));
}

struct StatementGuard
{
    sqlite3_stmt* stmt = nullptr;
    ~StatementGuard() { sqlite3_finalize(stmt); }
};

DbResult<qint64> countDruglist(sqlite3* db)
{
    StatementGuard count;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM druglist", -1, &count.stmt, nullptr) != SQLITE_OK)
        return DbResult<qint64>::fail(lastFailure(db));
    const int rc = sqlite3_step(count.stmt);
    if (rc == SQLITE_ROW)
        return DbResult<qint64>::of(sqlite3_column_int64(count.stmt, 0)); // NULL reads as 0
    if (rc == SQLITE_DONE)
        return DbResult<qint64>::of(0);
    return DbResult<qint64>::fail(lastFailure(db));
}

DbResult<QByteArray> readCatalogueFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return DbResult<QByteArray>::fail(QStringLiteral("تعذر فتح ملف الأصناف %1 (%2)").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return DbResult<QByteArray>::fail(
            QStringLiteral("تعذرت قراءة ملف الأصناف %1 (%2)").arg(path, file.errorString()));
    return DbResult<QByteArray>::of(std::move(bytes));
}

// Inserts rows 1.. of the document with one prepared statement; returns the number inserted.
DbResult<qint64> insertRows(sqlite3* db, const CsvDocument& doc)
{
    StatementGuard insert;
    if (sqlite3_prepare_v3(db, kInsertSql, -1, SQLITE_PREPARE_PERSISTENT, &insert.stmt, nullptr) != SQLITE_OK)
        return DbResult<qint64>::fail(lastFailure(db));
    // Numbers written into text columns are formatted here; one buffer per column keeps each
    // bound text alive until the row is stepped, and the buffers are reused row after row.
    QByteArray scratch[kFieldCount];
    for (QByteArray& s : scratch)
        s.reserve(32);

    qint64 inserted = 0;
    for (qsizetype row = 1; row < doc.rowCount(); ++row) {
        if (doc.fieldCount(row) < 3)
            continue;
        for (int c = 0; c < kFieldCount; ++c) {
            const CsvField* field = doc.fieldAt(row, c);
            const int index = c + 1;
            int rc = SQLITE_OK;
            if (kIntegerColumn[c]) {
                const std::optional<qint64> v = doc.integerColumn(field);
                rc = v ? sqlite3_bind_int64(insert.stmt, index, *v) : sqlite3_bind_null(insert.stmt, index);
            } else {
                QByteArrayView text;
                if (doc.textColumnUtf8(field, &text, scratch[c])) {
                    // A null pointer would bind NULL: an empty field must stay an empty text.
                    const char* data = text.isEmpty() ? "" : text.data();
                    rc = sqlite3_bind_text(insert.stmt, index, data, int(text.size()), SQLITE_STATIC);
                } else {
                    rc = sqlite3_bind_null(insert.stmt, index);
                }
            }
            if (rc != SQLITE_OK)
                return DbResult<qint64>::fail(lastFailure(db));
        }
        if (sqlite3_step(insert.stmt) != SQLITE_DONE)
            return DbResult<qint64>::fail(lastFailure(db));
        sqlite3_reset(insert.stmt);
        ++inserted;
    }
    return DbResult<qint64>::of(inserted);
}

} // namespace

QString errorPrefix() { return kErrorPrefix; }

DbResult<QString> importInto(sqlite3* db, DbContext& context, const QString& csvPath)
{
    using Result = DbResult<QString>;
    {
        // The count and the inserts share one write transaction. Every import runs on the one
        // database thread, so a second import queued behind this one finds the rows already
        // there; the transaction also keeps another process from filling the table in between.
        Transaction tx(db, Transaction::Kind::Immediate, &run);
        if (!tx.ok())
            return Result::fail(tx.begun().failure);

        const DbResult<qint64> count = countDruglist(db);
        if (!count.ok())
            return Result::fail(count.failure);
        if (count.value > 0)
            return Result::of(QStringLiteral("قاعدة البيانات ممتلئة بـ ") + QString::number(count.value) +
                              QStringLiteral(" صنف بالفعل."));

        DbResult<QByteArray> bytes = readCatalogueFile(csvPath);
        if (!bytes.ok())
            return Result::fail(bytes.failure);
        const CsvDocument doc = CsvDocument::parse(std::move(bytes.value));
        // Broken UTF-8 would put garbled names into the catalogue: refuse the file instead.
        if (doc.hadInvalidUtf8())
            return Result::fail(QStringLiteral("ملف الأصناف %1 ليس نصاً بترميز UTF-8").arg(csvPath));
        if (doc.rowCount() == 0)
            return Result::of(QStringLiteral("ملف الـ CSV فارغ تماماً!"));

        if (const DbStatus dropped = catalogue::dropDruglistSpeedIndexes(db); !dropped.ok())
            return Result::fail(dropped.failure);
        const DbResult<qint64> inserted = insertRows(db, doc);
        if (!inserted.ok())
            return Result::fail(inserted.failure);
        // A file that yields no medicine (only a header, or LF line ends that make it one row) is
        // no catalogue: the table stays empty, so the next start tries again.
        if (inserted.value == 0)
            return Result::fail(kNothingImported);
        if (const DbStatus built = catalogue::createSpeedIndexes(db); !built.ok())
            return Result::fail(built.failure);
        if (const DbStatus committed = tx.commit(); !committed.ok())
            return Result::fail(committed.failure);

        context.reopenAfterCommit("catalogue import");
        return Result::of(QStringLiteral("تم استيراد ") + QString::number(inserted.value) +
                          QStringLiteral(" صنف بنجاح."));
    }
}

} // namespace csvimport

} // namespace vantel
