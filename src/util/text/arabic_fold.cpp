/*
 * Folds text so that spelling variants of Arabic letters, letter case and foreign digits compare
 * equal. foldChar() and foldDigit() hold the rules for one code point, and mapText() applies
 * either to a whole string. The utf8 functions only ask whether a rule would change anything,
 * reading raw bytes through anyNonAscii() without building a string. likePrefix() stands apart: it
 * ignores ASCII case and nothing else.
 */
#include "util/text/arabic_fold.h"

#include <QList>

namespace vantel {

namespace arabicfold {

namespace {

// What one code point folds to: 0 drops it, anything else replaces it.
char32_t foldChar(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    switch (c) {
    case 0x0622: // آ
    case 0x0623: // أ
    case 0x0625: // إ
    case 0x0671: // ٱ
        return 0x0627;
    case 0x0649: // ى
    case 0x0626: // ئ
        return 0x064A;
    case 0x0629: // ة
        return 0x0647;
    case 0x0624: // ؤ
        return 0x0648;
    case 0x0640: // tatweel
    case 0x0670: // superscript alef
        return 0;
    default:
        break;
    }
    if (c >= 0x064B && c <= 0x0652) // tashkeel
        return 0;
    // Both digit ranges are in numeric order, so the offset is the value: U+0663 gives '0' + 3,
    // which is '3'.
    if (c >= 0x0660 && c <= 0x0669)
        return U'0' + (c - 0x0660);
    if (c >= 0x06F0 && c <= 0x06F9)
        return U'0' + (c - 0x06F0);
    // The remaining characters of the Arabic block stay as they are; what lies outside it goes
    // through Qt's lower-casing.
    if (c >= 0x0600 && c <= 0x06FF)
        return c;
    return QChar::toLower(c);
}

char32_t foldDigit(char32_t c)
{
    if (c >= 0x0660 && c <= 0x0669)
        return U'0' + (c - 0x0660);
    if (c >= 0x06F0 && c <= 0x06F9)
        return U'0' + (c - 0x06F0);
    return c;
}

// A non-ASCII code point that folding changes.
bool changesBeyondAscii(char32_t c) { return c >= 0x80 && foldChar(c) != c; }

template <typename Fold>
QString mapText(QStringView text, Fold fold)
{
    QString out;
    out.reserve(text.size());
    // Going through UCS-4 joins surrogate pairs, so the fold sees whole code points; those above
    // U+FFFF are split again below.
    for (const char32_t c : text.toUcs4()) {
        const char32_t f = fold(c);
        if (f == 0)
            continue;
        if (QChar::requiresSurrogates(f)) {
            out.append(QChar(QChar::highSurrogate(f)));
            out.append(QChar(QChar::lowSurrogate(f)));
        } else {
            out.append(QChar(char16_t(f)));
        }
    }
    return out;
}

// Calls `visit` with every non-ASCII code point of UTF-8 bytes until it returns true; a broken
// sequence counts as a change (the folded comparison then answers for it).
template <typename Visit>
bool anyNonAscii(const char* bytes, int size, Visit visit)
{
    // Read as unsigned, since bytes from 0x80 up would be negative where char is signed.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    int i = 0;
    while (i < size) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        char32_t c = 0;
        // The lead byte gives the length and the top bits. D8 A2 becomes 0x18, then (0x18 << 6) |
        // 0x22 = 0x622.
        if ((b & 0xE0) == 0xC0) {
            extra = 1;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            c = b & 0x07;
        } else {
            return true;
        }
        // i + extra is the index of the last byte needed, so a sequence cut off by the end is
        // never read past it.
        if (i + extra >= size)
            return true;
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return true;
            c = (c << 6) | (p[i + k] & 0x3F);
        }
        if (visit(c))
            return true;
        i += extra + 1;
    }
    return false;
}

} // namespace

QString foldText(QStringView text) { return mapText(text, foldChar); }

char32_t foldCodePoint(char32_t c) { return foldChar(c); }

QString foldDigits(QStringView text) { return mapText(text, foldDigit); }

bool foldsBeyondAsciiCase(QStringView text)
{
    for (const char32_t c : text.toUcs4()) {
        if (changesBeyondAscii(c))
            return true;
    }
    return false;
}

// A false answer means that ASCII case is all that folding could change in these bytes; true may
// also mean broken UTF-8.
bool utf8FoldsBeyondAsciiCase(const char* bytes, int size) { return anyNonAscii(bytes, size, changesBeyondAscii); }

bool utf8HasForeignDigits(const char* bytes, int size)
{
    return anyNonAscii(bytes, size, [](char32_t c) { return foldDigit(c) != c; });
}

// Compares UTF-16 units, so "Pan" is a prefix of "panadol" but "É" does not match "é". An empty
// prefix matches any text.
bool likePrefix(QStringView text, QStringView prefix)
{
    if (prefix.size() > text.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        char16_t a = text[i].unicode();
        char16_t b = prefix[i].unicode();
        if (a >= 'A' && a <= 'Z')
            a += 'a' - 'A';
        if (b >= 'A' && b <= 'Z')
            b += 'a' - 'A';
        if (a != b)
            return false;
    }
    return true;
}

} // namespace arabicfold

} // namespace vantel
