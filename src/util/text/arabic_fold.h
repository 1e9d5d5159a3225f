#pragma once
// Search text as people write it: the forms of a name that a pharmacist treats as one. Hamza
// seats, alef maqsura, taa marbuta, tashkeel and tatweel are read as the plain letter or
// dropped, Arabic-Indic and Eastern Arabic digits as 0–9, and every letter in lower case (not
// only A–Z). Used on the typed text and on the stored names alike.
#include <QString>
#include <QStringView>

namespace vantel {

namespace arabicfold {

// The folded form of a trade or Arabic name (or of the typed text).
QString foldText(QStringView text);
// What one code point folds to (0: it is dropped); foldText is this, code point by code point.
char32_t foldCodePoint(char32_t c);
// A barcode's folded form: only the digits are read as 0–9, the rest stays exactly as it is
// (barcodes compare exactly).
QString foldDigits(QStringView text);

// True when folding changes the text in more than the case of A–Z, so SQLite's LIKE (which
// ignores only that) and the folded comparison may disagree on it. A text for which this is
// false matches `LIKE folded%` exactly when its folded form starts with the folded text.
bool foldsBeyondAsciiCase(QStringView text);
// The same test on UTF-8 bytes as SQLite hands them out, without making a QString first.
bool utf8FoldsBeyondAsciiCase(const char* bytes, int size);
// True when the barcode holds a digit that foldDigits changes.
bool utf8HasForeignDigits(const char* bytes, int size);

// Whether `text` (not empty) starts with `prefix` when A–Z are compared without case and every
// other character exactly: SQLite's `text LIKE 'prefix%'` for a prefix without wildcards.
bool likePrefix(QStringView text, QStringView prefix);

} // namespace arabicfold

} // namespace vantel
