#pragma once
// Rows read straight through the SQLite C API, and rows or records written as comparable text
// lines (one cell per column, with its storage kind): the yardstick of the listing tests.
#include "data/catalogue/medicine_model.h"
#include "data/db/db_result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

struct sqlite3;

using namespace vantel;

namespace rawrows {

// The first 24 columns of every row of `sql`, by the names SQLite gives them; a failure as a value.
DbResult<QList<QVariantMap>> read(sqlite3* db, const QString& sql, const QVariantList& args);

// A value with its storage kind, so that 5 and "5" never compare equal.
QString describe(const QVariant& v);
// Rows as text lines (a row whose columns are not the 24 catalogue columns shows them).
QStringList linesOf(const QList<QVariantMap>& rows);
QStringList linesOf(const QList<MedicineModel>& records);
// Records of the rows, or one line "conversion failed" when a value has a kind its field does
// not take, or one line "error: …".
QStringList recordLinesOf(const DbResult<QList<QVariantMap>>& rows);

} // namespace rawrows
