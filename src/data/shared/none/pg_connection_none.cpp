// A build without PostgreSQL's client library: every connection fails at once.
#include "data/shared/pg/pg_connection.h"
#include "data/shared/shared_database.h"
#include "data/shared/shared_store.h"

namespace vantel {

namespace shareddb {

namespace {

// Each failure made here and each sentence asked for below carries this one text, so the user
// reads the same reason whichever call came first.
const QString kNone = SharedStore::unavailableSentence();

} // namespace

QString unreachableSentence() { return kNone; }
QString busySentence() { return kNone; }
QString nulSentence() { return kNone; }

QString passwordRefusedSentence() { return kNone; }

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

void appendCopyField(QByteArray&, const QVariant&) {}

// The argument is ignored and the failure always set; exec passes nullptr, so a caller finds the
// reason in the result it gets back.
PgResult::PgResult(pg_result*) { _failure = {kNone, QStringLiteral("built without libpq")}; }
int PgResult::rows() const { return 0; }
int PgResult::columns() const { return 0; }
// Null for each cell, in keeping with the zero rows and columns above.
bool PgResult::isNull(int, int) const { return true; }
QByteArray PgResult::bytes(int, int) const { return {}; }
QVariant PgResult::value(int, int) const { return {}; }
bool PgResult::integerColumn(int) const { return false; }
bool PgResult::realColumn(int) const { return false; }
QString PgResult::columnName(int) const { return {}; }
qint64 PgResult::affected() const { return 0; }

PgConnection::PgConnection(ServerSettings settings)
    : _settings(std::move(settings))
{
}
PgConnection::~PgConnection() = default;
// Nothing is tried and nothing changes, so repeated calls fail alike; copyIn returns this same
// status.
DbStatus PgConnection::ensure() { return DbStatus::fail(DbFailure{kNone, QStringLiteral("built without libpq")}); }
PgResult PgConnection::exec(const QString&, const QVariantList&) { return PgResult(nullptr); }
DbStatus PgConnection::copyIn(const QString&, const QByteArray&) { return ensure(); }
QString PgConnection::serverVersion() const { return {}; }
DbFailure PgConnection::connectionFailure(const QString& detail) const { return {kNone, detail}; }
// Goes through connectionFailure, so it pairs the shared sentence with the same detail as ensure.
DbFailure PgConnection::loginFailure() { return connectionFailure(QStringLiteral("built without libpq")); }

} // namespace shareddb

} // namespace vantel
