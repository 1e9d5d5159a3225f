#pragma once
// The comparisons of the catalogue index on UTF-8 bytes, as SQLite's LIKE makes them: A–Z
// without case, every other byte exactly, a text read up to its first NUL.
#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

struct sqlite3_stmt;

namespace vantel {

namespace catalogue {

QByteArray lowerAscii(QByteArrayView bytes);
// A text column as LIKE reads it: its bytes up to the first NUL.
QByteArrayView likeText(sqlite3_stmt* st, int column);
// The first 8 bytes of `text` A–Z lowered, the first in the lowest byte, zero after its end.
quint64 keyOf(QByteArrayView text);
// The first 8 bytes of `text`'s folded form (arabic_fold.h), as keyOf: folding maps each code point
// on its own, so the folded form's first bytes come from the text's first code points alone.
// `text` is valid UTF-8.
quint64 foldedKeyOf(QByteArrayView text);
// Whether `text` starts with `lowered` (already A–Z lowered) when A–Z are compared without case.
bool likePrefixBytes(QByteArrayView text, QByteArrayView lowered);

// A typed text as the index compares it with a stored name's first 8 bytes.
struct KeyPattern
{
    QByteArray bytes;    // A–Z lowered
    quint64 head = 0;    // its first 8 bytes, as keyOf
    quint64 mask = 0;    // the bytes of head that a match must equal
    bool longer = false; // more than 8 bytes: a key equal to head is only a candidate
    static KeyPattern of(QByteArrayView text);
};

} // namespace catalogue

} // namespace vantel
