/*
 * Turns the lines of an unfinished invoice into JSON text and back, and keeps that text under a
 * key, either in the `invoice_drafts` table or in QSettings. What linesJson() makes goes to one of
 * the two writers, and what the readers return goes to linesFrom(). A parked invoice uses the same
 * storage under a longer key, so the same writers save and remove it. Empty text means "no draft"
 * throughout: linesJson() gives it for no lines, the writers delete on it, and the readers return
 * it when nothing is stored.
 */
#include "data/invoices/invoice_draft.h"

#include "data/catalogue/catalogue_queries.h"

#include <QDateTime>
#include <QSettings>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace vantel {

namespace invoicedraft {

namespace {

// "till/2" becomes "till_2". A name already treated comes through unchanged, so a key listed by
// parkedFromPreferences() can go back to writeToPreferences() and still reach the same entry.
QString preferencesName(const QString& counter)
{
    // A host name may hold "/" or "\", which QSettings reads as groups.
    QString name = counter;
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    // An empty name would leave the key ending at the group's slash, with no name of its own.
    return name.isEmpty() ? QStringLiteral("counter") : name;
}

QString preferencesKey(const QString& counter) { return QStringLiteral("invoice_draft/") + preferencesName(counter); }

// Stands between the counter's name and the time in a parked key. It holds no slash, so
// preferencesName() leaves it whole and parkedAt() can find it in keys from either storage.
const QString kParked = QStringLiteral("~parked~");

const QString kDraftNotKept = QStringLiteral("تعذر حفظ مسودة الفاتورة في إعدادات الجهاز.");

} // namespace

QByteArray linesJson(const QList<receipts::InvoiceItem>& lines)
{
    // Empty rather than "[]", because the writers take only empty text as the order to remove the
    // draft.
    if (lines.isEmpty())
        return {};
    nlohmann::json out = nlohmann::json::array();
    for (const receipts::InvoiceItem& line : lines) {
        // A NaN or infinite price is stored as 0: nlohmann would write it as null, and linesFrom()
        // would then drop the whole line.
        out.push_back({{"key", line.key.toStdString()},
                       {"id", line.id},
                       {"name", line.name.toStdString()},
                       {"quantity", line.quantity},
                       {"price", std::isfinite(line.price) ? line.price : 0.0},
                       {"unitprice", std::isfinite(line.unitprice) ? line.unitprice : 0.0},
                       {"units", line.units},
                       {"pack", line.byPack}});
    }
    return QByteArray::fromStdString(out.dump());
}

QList<receipts::InvoiceItem> linesFrom(const QByteArray& json)
{
    // The last argument turns exceptions off, so broken or empty text gives a discarded value,
    // caught below, instead of a throw.
    const nlohmann::json doc = nlohmann::json::parse(json.constBegin(), json.constEnd(), nullptr, false);
    QList<receipts::InvoiceItem> lines;
    if (doc.is_discarded() || !doc.is_array())
        return lines;
    for (const nlohmann::json& element : doc) {
        if (!element.is_object())
            continue;
        // These three readers check the type before get(), which throws on a mismatch; a value of
        // the wrong type counts as missing.
        const auto text = [&element](const char* key) {
            const auto it = element.find(key);
            return it != element.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
        };
        // A number written as 2.0 is not an integer to the parser and gives `otherwise`; as a
        // quantity it becomes 0 and the line is left out.
        const auto integer = [&element](const char* key, qint64 otherwise) {
            const auto it = element.find(key);
            return it != element.end() && it->is_number_integer() ? it->get<qint64>() : otherwise;
        };
        // Keeps a missing price apart from a price of 0, which is a valid one. Integers are
        // accepted too.
        const auto real = [&element](const char* key) -> std::optional<double> {
            const auto it = element.find(key);
            if (it == element.end() || !it->is_number())
                return std::nullopt;
            return it->get<double>();
        };
        receipts::InvoiceItem line;
        line.key = text("key");
        line.id = integer("id", 0);
        line.name = text("name");
        line.quantity = integer("quantity", 0);
        const std::optional<double> price = real("price");
        const std::optional<double> unitprice = real("unitprice");
        line.units = qMax<qint64>(1, integer("units", 1));
        const auto pack = element.find("pack");
        // Needs line.units set just above: a pack of one unit is never counted in packs, even when
        // the text says so.
        line.byPack = pack != element.end() && pack->is_boolean() && pack->get<bool>() && line.units > 1;
        if (line.key.isEmpty() || line.quantity < 1 || !price || !unitprice)
            continue;
        line.price = *price;
        line.unitprice = *unitprice;
        lines.append(line);
    }
    return lines;
}

DbStatus write(sqlite3* db, const QString& counter, const QByteArray& lines)
{
    // The replacement relies on `counter` being a unique key of the table; otherwise each save
    // would add a row.
    const DbResult<qint64> done =
        lines.isEmpty()
            ? catalogue::execChanges(db, QStringLiteral("DELETE FROM invoice_drafts WHERE counter = ?"), {counter})
            : catalogue::execChanges(
                  db,
                  QStringLiteral("INSERT OR REPLACE INTO invoice_drafts (counter, lines, saved_at) "
                                 "VALUES (?, ?, ?)"),
                  {counter, QString::fromUtf8(lines), QDateTime::currentDateTime().toString(Qt::ISODateWithMs)});
    return done.ok() ? DbStatus::done() : DbStatus::fail(done.failure);
}

DbResult<QByteArray> read(sqlite3* db, const QString& counter)
{
    const DbResult<QList<QVariantMap>> rows =
        catalogue::queryMaps(db, QStringLiteral("SELECT lines FROM invoice_drafts WHERE counter = ?"), {counter});
    if (!rows.ok())
        return DbResult<QByteArray>::fail(rows.failure);
    // No row is a success with empty bytes, so the caller can tell "no draft" from a failed read.
    if (rows.value.isEmpty())
        return DbResult<QByteArray>::of({});
    return DbResult<QByteArray>::of(rows.value.first().value(QStringLiteral("lines")).toString().toUtf8());
}

DbStatus writeToPreferences(const QString& counter, const QByteArray& lines)
{
    QSettings settings;
    if (lines.isEmpty())
        settings.remove(preferencesKey(counter));
    else
        settings.setValue(preferencesKey(counter), QString::fromUtf8(lines));
    // Writes to the device now, so that status() can report a failure; otherwise QSettings would
    // save later, after this method had answered.
    settings.sync();
    return settings.status() == QSettings::NoError ? DbStatus::done() : DbStatus::fail(kDraftNotKept);
}

DbResult<QByteArray> readFromPreferences(const QString& counter)
{
    // A missing key gives a null value, which ends as empty bytes, as read() does for a missing
    // row.
    return DbResult<QByteArray>::of(QSettings().value(preferencesKey(counter)).toString().toUtf8());
}

QString parkedKey(const QString& counter, qint64 msecsSinceEpoch)
{
    // Counter "K1" parked at 1700000000000 gets "K1~parked~1700000000000".
    return counter + kParked + QString::number(msecsSinceEpoch);
}

QDateTime parkedAt(const QString& key)
{
    // The last marker is the one before the time, even if the counter's name holds the same text.
    // Without a marker `ok` stays false and the result is an invalid date, as it is when the rest
    // is not a number.
    const qsizetype at = key.lastIndexOf(kParked);
    bool ok = false;
    const qint64 ms = at < 0 ? 0 : key.mid(at + kParked.size()).toLongLong(&ok);
    return ok ? QDateTime::fromMSecsSinceEpoch(ms) : QDateTime();
}

DbResult<QList<Parked>> parked(sqlite3* db, const QString& counter)
{
    // A prefix compared as text: a counter's name may hold LIKE's wildcards.
    const QString prefix = counter + kParked;
    // The counter's current draft is not among these rows: its key is the bare name, which lacks
    // the marker.
    const DbResult<QList<QVariantMap>> rows = catalogue::queryMaps(
        db, QStringLiteral("SELECT counter, lines FROM invoice_drafts WHERE substr(counter, 1, ?) = ?"),
        {qint64(prefix.size()), prefix});
    if (!rows.ok())
        return DbResult<QList<Parked>>::fail(rows.failure);
    QList<Parked> out;
    for (const QVariantMap& row : rows.value)
        out.append(
            {row.value(QStringLiteral("counter")).toString(), row.value(QStringLiteral("lines")).toString().toUtf8()});
    // Ordered by the time inside the key, not by `saved_at`.
    std::sort(out.begin(), out.end(),
              [](const Parked& a, const Parked& b) { return parkedAt(a.key) > parkedAt(b.key); });
    return DbResult<QList<Parked>>::of(out);
}

DbResult<QList<Parked>> parkedFromPreferences(const QString& counter)
{
    QSettings settings;
    // Inside the group childKeys() returns names without "invoice_draft/", and value() takes them
    // in that form.
    settings.beginGroup(QStringLiteral("invoice_draft"));
    // Treated like the stored names, or a counter with a slash in its name would match none of its
    // own entries.
    const QString prefix = preferencesName(counter + kParked);
    QList<Parked> out;
    for (const QString& key : settings.childKeys()) {
        if (key.startsWith(prefix))
            out.append({key, settings.value(key).toString().toUtf8()});
    }
    std::sort(out.begin(), out.end(),
              [](const Parked& a, const Parked& b) { return parkedAt(a.key) > parkedAt(b.key); });
    return DbResult<QList<Parked>>::of(out);
}

} // namespace invoicedraft

} // namespace vantel
