// The byte comparisons of the catalogue index, and the column of its ids.
#include "data/search/catalogue_index_keys.h"
#include "data/search/catalogue_index.h"

#include "util/text/arabic_fold.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace vantel {

namespace catalogue {

QByteArray lowerAscii(QByteArrayView bytes)
{
    QByteArray out(bytes.data(), bytes.size());
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

// The text is fetched before its length, since sqlite3_column_bytes reports the size of the form
// that sqlite3_column_text has just made. The view borrows the statement's memory: it must be used
// or copied before the next step, reset or finalize, or another conversion of that column. A NULL
// column gives an empty view.
QByteArrayView likeText(sqlite3_stmt* st, int column)
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    if (!bytes)
        return {};
    const int size = sqlite3_column_bytes(st, column);
    const void* nul = std::memchr(bytes, 0, size_t(size));
    return QByteArrayView(bytes, nul ? static_cast<const char*>(nul) - bytes : size);
}

quint64 keyOf(QByteArrayView text)
{
    quint64 key = 0;
    const qsizetype n = std::min<qsizetype>(8, text.size());
    for (qsizetype i = 0; i < n; ++i) {
        auto c = quint8(text[i]);
        // A key ends at a NUL byte as it does at the end of the text, leaving the higher bytes
        // zero.
        if (c == 0)
            break;
        if (c >= 'A' && c <= 'Z')
            c = quint8(c - 'A' + 'a');
        // "Ab" gives 0x61 | 0x62 << 8 = 0x6261.
        key |= quint64(c) << (8 * i);
    }
    return key;
}

// Decodes, folds and re-encodes one code point at a time. The loop counts output bytes, not input
// bytes, because folding can drop a code point or change its length.
quint64 foldedKeyOf(QByteArrayView text)
{
    quint64 key = 0;
    int filled = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end && filled < 8) {
        char32_t c = *p;
        int extra = 0;
        // The lead byte tells how many bytes follow and keeps its payload bits: for D8 A7, 0xD8 &
        // 0x1F = 0x18, then 0x18 << 6 | 0x27 = U+0627.
        if (c >= 0xF0) {
            c &= 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            c &= 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            c &= 0x1F;
            extra = 1;
        }
        ++p;
        for (int i = 0; i < extra && p < end; ++i, ++p)
            c = (c << 6) | (*p & 0x3F);
        const char32_t f = arabicfold::foldCodePoint(c);
        // A code point folded to 0 adds nothing to the key, so reading goes on past it.
        if (f == 0)
            continue;
        unsigned char bytes[4];
        int n = 0;
        if (f < 0x80) {
            bytes[n++] = static_cast<unsigned char>(f);
        } else if (f < 0x800) {
            bytes[n++] = static_cast<unsigned char>(0xC0 | (f >> 6));
            bytes[n++] = static_cast<unsigned char>(0x80 | (f & 0x3F));
        } else if (f < 0x10000) {
            bytes[n++] = static_cast<unsigned char>(0xE0 | (f >> 12));
            bytes[n++] = static_cast<unsigned char>(0x80 | ((f >> 6) & 0x3F));
            bytes[n++] = static_cast<unsigned char>(0x80 | (f & 0x3F));
        } else {
            bytes[n++] = static_cast<unsigned char>(0xF0 | (f >> 18));
            bytes[n++] = static_cast<unsigned char>(0x80 | ((f >> 12) & 0x3F));
            bytes[n++] = static_cast<unsigned char>(0x80 | ((f >> 6) & 0x3F));
            bytes[n++] = static_cast<unsigned char>(0x80 | (f & 0x3F));
        }
        // A character may be cut at the eighth byte; the key holds bytes, not whole characters.
        for (int i = 0; i < n && filled < 8; ++i, ++filled)
            key |= quint64(bytes[i]) << (8 * filled);
    }
    return key;
}

bool likePrefixBytes(QByteArrayView text, QByteArrayView lowered)
{
    // A longer prefix cannot match, and this keeps text[i] in range below. An empty prefix matches
    // every text.
    if (lowered.size() > text.size())
        return false;
    for (qsizetype i = 0; i < lowered.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != lowered[i])
            return false;
    }
    return true;
}

KeyPattern KeyPattern::of(QByteArrayView text)
{
    KeyPattern p;
    p.bytes = lowerAscii(text);
    p.head = keyOf(p.bytes);
    p.longer = p.bytes.size() > 8;
    // Two bytes give 0xFFFF and an empty text gives 0, which every key satisfies. Eight or more
    // bytes are handled apart because shifting a 64-bit value by 64 is undefined.
    p.mask = p.bytes.size() >= 8 ? ~quint64(0) : (quint64(1) << (8 * p.bytes.size())) - 1;
    return p;
}

// Returns to the 32-bit form, the only way back once the column has widened.
void CatalogueIndex::Ids::clear()
{
    _wide = false;
    _ids32 = {};
    _ids64 = {};
}

void CatalogueIndex::Ids::reserve(size_t n)
{
    if (_wide)
        _ids64.reserve(n);
    else
        _ids32.reserve(n);
}

void CatalogueIndex::Ids::resize(size_t n)
{
    if (_wide)
        _ids64.resize(n);
    else
        _ids32.resize(n);
}

// Returns the column's size when the id is absent. `from` must not exceed that size.
size_t CatalogueIndex::Ids::indexOf(qint64 id, size_t from) const
{
    if (_wide)
        return size_t(std::find(_ids64.begin() + std::ptrdiff_t(from), _ids64.end(), id) - _ids64.begin());
    // Without this test the cast below could match a different id: quint32(4294967297) is 1.
    if (!narrow(id))
        return _ids32.size();
    return size_t(std::find(_ids32.begin() + std::ptrdiff_t(from), _ids32.end(), quint32(id)) - _ids32.begin());
}

// The ids are copied before the narrow column is emptied, so every position keeps its id.
void CatalogueIndex::Ids::_widen()
{
    _ids64.assign(_ids32.begin(), _ids32.end());
    _ids32 = {};
    _wide = true;
}

void CatalogueIndex::Ids::set(size_t i, qint64 id)
{
    // Widening comes before the write, or the cast below would cut the id.
    if (!_wide && !narrow(id))
        _widen();
    if (_wide)
        _ids64[i] = id;
    else
        _ids32[i] = quint32(id);
}

// Later ids move up by one, so columns kept parallel to this one need the same insertion. `at` may
// equal the size, which appends.
void CatalogueIndex::Ids::insert(size_t at, qint64 id)
{
    if (!_wide && !narrow(id))
        _widen();
    if (_wide)
        _ids64.insert(_ids64.begin() + std::ptrdiff_t(at), id);
    else
        _ids32.insert(_ids32.begin() + std::ptrdiff_t(at), quint32(id));
}

} // namespace catalogue

} // namespace vantel
