/*
 * Gives SQL statements a price_value function that yields the number held in a text price, or
 * NULL. install registers priceValue on one connection only, so it has to run on each connection
 * before a statement there names the function.
 */
#include "data/db/sql_functions.h"

#include "data/db/db_error.h"
#include "util/text/number_text.h"

#include <cmath>
#include <sqlite3.h>

namespace vantel {

namespace sqlfunctions {

namespace {

void priceValue(sqlite3_context* context, int, sqlite3_value** args)
{
    // The price column holds text; anything else (NULL, a blob) is no price a page reads either.
    if (sqlite3_value_type(args[0]) != SQLITE_TEXT) {
        sqlite3_result_null(context);
        return;
    }
    // Text first, length second: sqlite3_value_text may convert the value to UTF-8, and the byte
    // count has to be that of the converted text.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    const QString text = QString::fromUtf8(bytes, sqlite3_value_bytes(args[0]));
    const std::optional<double> value = numtext::parseReal(text);
    if (value && std::isfinite(*value))
        sqlite3_result_double(context, *value);
    else
        sqlite3_result_null(context);
}

} // namespace

DbStatus install(sqlite3* db)
{
    const int rc =
        sqlite3_create_function_v2(db, "price_value", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   &priceValue, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return DbStatus::fail(dberror::fromCode(rc, QStringLiteral("create function price_value")));
    return DbStatus::done();
}

} // namespace sqlfunctions

} // namespace vantel
