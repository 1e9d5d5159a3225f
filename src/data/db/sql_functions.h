#pragma once
// The program's own SQL functions, installed on every connection the database service opens.
//   price_value(text): the stored price text read as the pages read it (numtext::parseReal, blanks
//   around allowed), or NULL when it is absent, not a number or not finite. Lists ordered by price
//   then agree with the amounts the pages compute from the same text.
#include "data/db/db_result.h"

struct sqlite3;

namespace vantel {

namespace sqlfunctions {

DbStatus install(sqlite3* db);

} // namespace sqlfunctions

} // namespace vantel
