/*
 * Rereads a text as if the other keyboard layout had been active. One key list fills lookup tables
 * for both directions, and the text's own letters decide which direction applies: a single Arabic
 * letter sends the whole text through the Arabic-to-Latin tables.
 */
#include "util/text/keyboard_layout.h"

#include <QHash>

namespace vantel {

namespace keyboardlayout {

namespace {

struct Key
{
    char16_t latin;
    const char16_t* arabic;
};

// The keys of the Arabic (101) layout: the Latin character of the key (with and without Shift)
// and what the Arabic layout types on it.
const Key kKeys[] = {
    {u'`', u"ذ"},  {u'q', u"ض"}, {u'w', u"ص"}, {u'e', u"ث"},  {u'r', u"ق"},  {u't', u"ف"}, {u'y', u"غ"}, {u'u', u"ع"},
    {u'i', u"ه"},  {u'o', u"خ"}, {u'p', u"ح"}, {u'[', u"ج"},  {u']', u"د"},  {u'a', u"ش"}, {u's', u"س"}, {u'd', u"ي"},
    {u'f', u"ب"},  {u'g', u"ل"}, {u'h', u"ا"}, {u'j', u"ت"},  {u'k', u"ن"},  {u'l', u"م"}, {u';', u"ك"}, {u'\'', u"ط"},
    {u'z', u"ئ"},  {u'x', u"ء"}, {u'c', u"ؤ"}, {u'v', u"ر"},  {u'b', u"لا"}, {u'n', u"ى"}, {u'm', u"ة"}, {u',', u"و"},
    {u'.', u"ز"},  {u'/', u"ظ"}, {u'~', u"ّ"},  {u'Q', u"َ"},   {u'W', u"ً"},   {u'E', u"ُ"},  {u'R', u"ٌ"},  {u'T', u"لإ"},
    {u'Y', u"إ"},  {u'A', u"ِ"},  {u'S', u"ٍ"},  {u'G', u"لأ"}, {u'H', u"أ"},  {u'J', u"ـ"}, {u'K', u"،"}, {u'X', u"ْ"},
    {u'B', u"لآ"}, {u'N', u"آ"}, {u'?', u"؟"},
};

struct Tables
{
    QHash<QChar, QString> toArabic;
    // Arabic text → Latin key, longest first (the lam-alef keys type two letters).
    QHash<QString, QChar> toLatinPairs;
    QHash<QChar, QChar> toLatin;
    Tables()
    {
        for (const Key& k : kKeys) {
            const QString arabic = QString::fromUtf16(k.arabic);
            toArabic.insert(QChar(k.latin), arabic);
            // Two-letter outputs go to their own table, since toLatin is keyed by one character.
            // Should two keys type the same character, the first listed wins unless a later one is
            // a lower-case letter.
            if (arabic.size() == 2)
                toLatinPairs.insert(arabic, QChar(k.latin));
            else if (!toLatin.contains(arabic.at(0)) || QChar(k.latin).isLower())
                toLatin.insert(arabic.at(0), QChar(k.latin));
        }
    }
};

const Tables& tables()
{
    // Built on the first call and shared, read-only, by later ones.
    static const Tables t;
    return t;
}

bool hasArabicLetter(const QString& text)
{
    for (const QChar c : text) {
        // Arabic digits, the Arabic comma and vowel marks lie outside this range, so alone they
        // don't select the Arabic direction.
        if (c.unicode() >= 0x0621 && c.unicode() <= 0x064A)
            return true;
    }
    return false;
}

} // namespace

QString otherLayoutReading(const QString& text)
{
    const Tables& t = tables();
    QString out;
    out.reserve(text.size());
    if (hasArabicLetter(text)) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (i + 1 < text.size()) {
                // Pairs are tried before single letters: "لا" gives "b", where letter by letter it
                // would give "gh". The extra ++i then steps over the pair's second letter.
                const auto pair = t.toLatinPairs.constFind(text.mid(i, 2));
                if (pair != t.toLatinPairs.constEnd()) {
                    out.append(*pair);
                    ++i;
                    continue;
                }
            }
            out.append(t.toLatin.value(text.at(i), text.at(i)));
        }
    } else {
        for (const QChar c : text) {
            // Case matters here: "h" gives "ا" but "H" gives "أ", and a capital without an entry,
            // such as "U", stays as typed.
            const auto arabic = t.toArabic.constFind(c);
            if (arabic != t.toArabic.constEnd())
                out.append(*arabic);
            else
                out.append(c);
        }
    }
    return out == text ? QString() : out;
}

} // namespace keyboardlayout

} // namespace vantel
