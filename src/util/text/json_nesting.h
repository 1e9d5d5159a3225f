#pragma once
// Checks on a JSON text made before it is parsed, by scanning its bytes.
//  - Nesting: writing a value back out as text is recursive, and a few hundred kilobytes of
//    "[[[[…" would otherwise overflow the stack.
//  - NUL bytes: the parser takes a NUL byte for the end of the input and would accept
//    "[1,2]\0anything" as [1,2]; JSON allows no NUL byte outside a text (nor raw inside one).
#include <QByteArrayView>
#include <QString>

namespace vantel {

namespace jsonnesting {

// Deeper than anything the program reads (its answers and invoice items nest two levels).
inline constexpr int maxDepth = 64;

// True when no array or object lies more than `limit` levels deep. Brackets inside strings do not
// count; the text need not be valid JSON (the parser judges that).
bool within(QByteArrayView utf8, int limit = maxDepth);

// Empty when the text passes both checks; otherwise why not, to follow "the answer " in a log line.
QString problem(QByteArrayView utf8);

} // namespace jsonnesting

} // namespace vantel
