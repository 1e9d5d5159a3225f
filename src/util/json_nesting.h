#pragma once
// How deeply a JSON text nests its arrays and objects, found by one scan of its bytes. Answers and
// stored texts are checked before they are turned into text again: writing a value back out is
// recursive, and a few hundred kilobytes of "[[[[…" would otherwise overflow the stack.
#include <QByteArrayView>

namespace jsonnesting {

// Deeper than anything the program reads (its answers and invoice items nest two levels).
inline constexpr int maxDepth = 64;

// True when no array or object lies more than `limit` levels deep. Brackets inside strings do not
// count; the text need not be valid JSON (the parser judges that).
bool within(QByteArrayView utf8, int limit = maxDepth);

} // namespace jsonnesting
