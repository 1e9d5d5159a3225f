// Writes a deterministic starter catalogue for the pharmacy: the shipped assets/druglist.csv
// (3,200 rows by default) and, for benchmarks, larger catalogues as CSV and as the JSON array
// that the catalogue sync receives.
//
//   catalogue_generator [--rows N] [--seed S] [--csv FILE] [--json FILE]
//
// Without --csv and --json the CSV goes to standard output. The same arguments always give the
// same bytes.
#include "catalogue_data.h"
#include "rng.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// The position in this array is the column number used everywhere else: makeRow fills Row slots by
// it, the two predicates below test it, and both writers walk 0 to 22. Moving or inserting a name
// means changing those numbers too.
const char* const kColumns[23] = {"original_id", "name",         "arabic",     "oldprice",     "price",   "active",
                                  "img",         "description",  "company",    "dosage_form",  "units",   "barcode",
                                  "route",       "pharmacology", "sold_times", "Date_updated", "cosmo",   "barcode2",
                                  "qrcode",      "uses",         "dose",       "custom",       "shortage"};
// Columns written as numbers in both files.
bool isIntegerColumn(int c) { return c == 0 || c == 10 || c == 14 || c == 16 || c == 21 || c == 22; }
// Text columns whose values are canonical numbers on purpose (prices, barcodes, dates): unquoted.
bool isNumericTextColumn(int c) { return c == 3 || c == 4 || c == 11 || c == 15 || c == 17; }

// One dosage form of an ingredient with the strengths it is sold in. The pointer is taken from
// dosageForms(), so that table has to outlive the plans.
struct FormChoice
{
    const DosageForm* form;
    QStringList strengths;
};

// A generated trade name tied to one maker. The company field is an index into companies(), fixed
// when the plan is built, so a brand keeps the same maker in each row that uses it.
struct Brand
{
    QString name;
    int company;
};

// What is decided once per ingredient before rows are made: its forms, its brands and the texts
// derived from its description. makeRow then picks at random among these, which is how several
// rows come to share a brand.
struct IngredientPlan
{
    const Ingredient* ingredient;
    QList<FormChoice> forms;
    QList<Brand> brands;
    QString uses; // Arabic names of the use keys its description mentions
    bool cosmetic = false;
};

using Row = std::array<std::optional<QString>, 23>;

// ---- names ----

QString capitalized(const QString& s) { return s.isEmpty() ? s : s.left(1).toUpper() + s.mid(1); }

// Drops digits, hyphens and other signs and lower-cases the rest, so a name stem holds letters
// alone.
QString lettersOf(const QString& s)
{
    QString out;
    for (const QChar c : s)
        if (c.isLetter())
            out += c.toLower();
    return out;
}

// Arabic script rendering of a Latin trade name, the way pharmacies write foreign brands.
QString transliterate(const QString& latin)
{
    // The matching below works on lower-case text. For "Shoufen" it takes "sh" and "ou" as pairs,
    // then f, e and n singly, and gives "شوفين".
    const QString s = latin.toLower();
    static const QHash<QString, QString> pairs = {
        {"sh", "ش"}, {"ch", "تش"}, {"th", "ث"},  {"ph", "ف"},  {"kh", "خ"}, {"gh", "غ"},  {"ou", "و"},
        {"oo", "و"}, {"ee", "ي"},  {"ai", "اي"}, {"ay", "اي"}, {"ck", "ك"}, {"qu", "كو"},
    };
    static const QHash<QChar, QString> single = {
        {'b', "ب"},  {'c', "ك"}, {'d', "د"}, {'f', "ف"}, {'g', "ج"}, {'h', "ه"}, {'j', "ج"}, {'k', "ك"}, {'l', "ل"},
        {'m', "م"},  {'n', "ن"}, {'p', "ب"}, {'q', "ك"}, {'r', "ر"}, {'s', "س"}, {'t', "ت"}, {'v', "ف"}, {'w', "و"},
        {'x', "كس"}, {'y', "ي"}, {'z', "ز"}, {'a', "ا"}, {'e', "ي"}, {'i', "ي"}, {'o', "و"}, {'u', "و"},
    };
    QString out;
    for (int i = 0; i < s.size();) {
        const QChar c = s[i];
        if (!c.isLetter()) {
            out += c;
            ++i;
            continue;
        }
        // Word edges are judged by neighbouring letters, so a space, digit or hyphen starts a new
        // word for the vowel rules.
        const bool wordStart = i == 0 || !s[i - 1].isLetter();
        const bool wordEnd = i + 1 >= s.size() || !s[i + 1].isLetter();
        // Pairs are tried before the single-letter rules. Otherwise "sh" would come out as two
        // letters, and "ee" or "oo" would be cut to one by the doubled-letter rule.
        if (i + 1 < s.size() && pairs.contains(s.mid(i, 2))) {
            out += (wordStart && QString("aeiou").contains(c) ? "ا" : "") + pairs.value(s.mid(i, 2));
            i += 2;
            continue;
        }
        if (i > 0 && s[i - 1] == c) { // doubled letters are written once
            ++i;
            continue;
        }
        if (c == 'e' && wordEnd && !wordStart) { // silent final e
            ++i;
            continue;
        }
        // A c before e, i or y is written as an s sound; elsewhere the table gives it as k.
        if (c == 'c' && i + 1 < s.size() && QString("eiy").contains(s[i + 1])) {
            out += "س";
        } else if (wordStart && QString("eiou").contains(c)) {
            // An opening vowel needs an alef to carry it. The letter a is left out of the test
            // because its table entry is already an alef.
            out += c == 'o' || c == 'u' ? "او" : "اي";
        } else {
            // A letter without an entry, such as one that is not Latin, is copied as it is.
            out += single.value(c, QString(c));
        }
        ++i;
    }
    return out;
}

// "250mg/5ml" → "250 مجم/5 مل"
QString arabicStrength(const QString& strength)
{
    // The keys are case-sensitive and are looked up by a whole run of letters, so "mcg" is not
    // taken for "g", and "MIU" is not taken for "IU".
    static const QHash<QString, QString> units = {
        {"mg", "مجم"}, {"mcg", "ميكروجرام"}, {"g", "جم"},           {"gm", "جم"},
        {"ml", "مل"},  {"IU", "وحدة"},       {"MIU", "مليون وحدة"}, {"drop", "نقطة"},
    };
    QString out;
    for (int i = 0; i < strength.size();) {
        if (strength[i].isLetter()) {
            int j = i;
            while (j < strength.size() && strength[j].isLetter())
                ++j;
            const QString word = strength.mid(i, j - i);
            // The space is added here because the source writes the number and unit together. A
            // word that is not in the table stays as it was.
            out += " " + units.value(word, word);
            i = j;
        } else {
            out += strength[i++];
        }
    }
    return out;
}

// Two decimals are written first and then trimmed: 12.50 gives "12.5" and 100.00 gives "100". The
// decimal point stops the loop, so zeros of the whole part are not lost.
QString priceText(double value)
{
    QString t = QString::number(value, 'f', 2);
    while (t.endsWith('0'))
        t.chop(1);
    if (t.endsWith('.'))
        t.chop(1);
    return t;
}

// Rounds to a step that grows with the price: quarters below 20, halves below 100, whole units
// from there. 47.3 becomes 47.5, and 0.05, which would round to zero, is raised to one step, 0.25.
double roundPrice(double v)
{
    const double step = v < 20 ? 0.25 : (v < 100 ? 0.5 : 1.0);
    return std::max(step, std::round(v / step) * step);
}

// Appends the EAN-13 check digit; the input must be exactly twelve digits. For "622223456789" the
// even positions add up to 28 and the odd ones to 28, counted three times, so the sum is 112 and
// the digit 8. The outer remainder turns a result of 10 into 0.
QString ean13(const QString& twelve)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (twelve[i].unicode() - '0') * (i % 2 ? 3 : 1);
    return twelve + QString::number((10 - sum % 10) % 10);
}

// ---- plan ----

QList<IngredientPlan> buildPlans(Rng& rng)
{
    // Fragments for made-up brand names. The draws further down use the fixed lengths 15 and 5 for
    // the consonants and vowels, so those strings and numbers must change together.
    static const char* const suffixes[] = {"ex",  "in",  "ol",  "an",   "ix",  "ra",  "zen", "vit", "cure", "fort",
                                           "med", "lix", "dal", "pro",  "tec", "max", "gen", "sol", "rin",  "ton",
                                           "mox", "nal", "cal", "dine", "lin", "via", "zol", "rex"};
    static const char* const consonants = "bcdfgklmnprstvz";
    static const char* const vowels = "aeiou";
    // Shared by the whole loop, so a brand name is unique across ingredients and not just within
    // one.
    QSet<QString> used;
    QList<IngredientPlan> plans;
    for (const Ingredient& ing : ingredients()) {
        IngredientPlan plan;
        plan.ingredient = &ing;
        // The forms text is a list split by '|', where each part is a form code, a space and
        // strengths split by commas. A part without strengths still yields one empty strength, so
        // makeRow has something to pick.
        for (const QString& part : QString::fromUtf8(ing.forms).split('|')) {
            const QString code = part.section(' ', 0, 0);
            const QString strengths = part.section(' ', 1);
            for (const DosageForm& f : dosageForms())
                if (code == QLatin1String(f.code))
                    plan.forms.append({&f, strengths.split(',')});
            // The form appended last must be the one just parsed. This catches an unknown code in
            // a later part as well as in the first, and stops the run.
            if (plan.forms.isEmpty() || plan.forms.last().form->code != code)
                qFatal("unknown dosage form %s", qPrintable(code));
        }
        const QString stem = lettersOf(QString::fromUtf8(ing.active).section(' ', 0, 0));
        // Commoner ingredients get more brands, within 3 to 12: weight 10 gives 7, and weight 20
        // or more gives 12.
        const int brandCount = std::clamp(ing.weight / 2 + 2, 3, 12);
        while (plan.brands.size() < brandCount) {
            QString name;
            // The chance is drawn before the stem length is looked at, so a short stem uses up a
            // draw too. Swapping the two tests would shift the random sequence and change the
            // output for a given seed.
            if (rng.chance(0.6) && stem.size() >= 4) {
                name = capitalized(stem.left(3 + rng.below(3))) + suffixes[rng.below(int(std::size(suffixes)))];
            } else {
                // Two or three consonant-vowel syllables and a closing consonant make a name of
                // five or seven letters.
                const int syllables = 2 + rng.below(2);
                for (int s = 0; s < syllables; ++s)
                    name += QChar(consonants[rng.below(15)]) + QString(QChar(vowels[rng.below(5)]));
                name = capitalized(name + QChar(consonants[rng.below(15)]));
            }
            // A name already taken is thrown away and drawn again. The draws it used stay used, so
            // editing one ingredient can alter the brands of those after it.
            if (used.contains(name))
                continue;
            used.insert(name);
            plan.brands.append({name, rng.below(int(companies().size()))});
        }
        const QString description = QString::fromUtf8(ing.description);
        QStringList uses;
        for (const UseKey& key : useKeys())
            if (description.contains(QString::fromUtf8(key.english)))
                uses << QString::fromUtf8(key.arabic);
        plan.uses = uses.join(QStringLiteral("، "));
        // These words are searched in the description with their case as written. The flag alone
        // does not mark a row as cosmetic; makeRow also asks for a topical route.
        for (const char* word : {"whitening", "moisturizing", "dandruff", "scar therapy", "soothing", "hair"})
            if (description.contains(QLatin1String(word)))
                plan.cosmetic = true;
        plans.append(plan);
    }
    return plans;
}

// Form codes whose pack size is a volume. The list includes the drop forms, which makeRow tests
// first because they come in smaller bottles.
bool isLiquid(const QString& code)
{
    static const QSet<QString> liquids = {"SYR", "SUSP", "DRP", "MW", "LOT", "SHAM", "SOL", "SPR", "NAS", "EYE"};
    return liquids.contains(code);
}

// Builds one catalogue row. The index alone fixes the id and the main barcode, while the rest
// comes from the plan and from rng. The number and order of draws are part of the output: one more
// draw here changes the rows that follow, even with the same seed.
Row makeRow(qint64 index, const IngredientPlan& plan, Rng& rng)
{
    const Ingredient& ing = *plan.ingredient;
    const int formIndex = rng.below(int(plan.forms.size()));
    const FormChoice& choice = plan.forms[formIndex];
    const DosageForm& form = *choice.form;
    const int strengthIndex = rng.below(int(choice.strengths.size()));
    QString strength = choice.strengths[strengthIndex];
    const Brand& brand = plan.brands[rng.below(int(plan.brands.size()))];

    // The pack list has up to four entries and ends early at a zero. It needs at least one
    // non-zero entry, or there would be nothing to draw from.
    int packChoices = 0;
    while (packChoices < 4 && form.packs[packChoices] != 0)
        ++packChoices;
    int pack = form.packs[rng.below(packChoices)];
    // The text before the s must be a plain number for this to apply. The count then replaces the
    // pack drawn above and is left out of the strength part of the name.
    if (strength.endsWith('s') && strength.chopped(1).toInt() > 0) { // "30s": a count, not a strength
        pack = strength.chopped(1).toInt();
        strength.clear();
    }
    const QString code = QString::fromLatin1(form.code);
    QString size;
    // The order of these tests matters, as isLiquid is also true for the three drop forms. Creams,
    // gels and ointments get a tube weight unless their strength already ends in a size.
    if (code == "EYE" || code == "NAS" || code == "DRP")
        size = QStringLiteral("%1ml").arg(QList<int>{5, 10, 15, 30}[rng.below(4)]);
    else if (isLiquid(code))
        size = QStringLiteral("%1ml").arg(QList<int>{60, 100, 120, 150, 200}[rng.below(5)]);
    else if ((code == "CRM" || code == "GEL" || code == "OINT") && !strength.endsWith("gm") && !strength.endsWith("ml"))
        size = QStringLiteral("%1gm").arg(QList<int>{15, 20, 30, 50}[rng.below(4)]);

    QStringList nameParts{brand.name};
    QStringList arabicParts{transliterate(brand.name)};
    if (!strength.isEmpty()) {
        nameParts << strength;
        arabicParts << arabicStrength(strength);
    }
    // A single pack is not spelled out in the name, though the units column still holds 1.
    if (pack > 1) {
        nameParts << QString::number(pack);
        arabicParts << QString::number(pack);
    }
    nameParts << QString::fromUtf8(form.nameWord);
    arabicParts << QString::fromUtf8(form.arabicWord);
    if (!size.isEmpty()) {
        nameParts << size;
        arabicParts << arabicStrength(size);
    }

    // Price: the ingredient's range, dearer for higher strengths and bigger packs.
    double price = ing.priceLow + (ing.priceHigh - ing.priceLow) * std::pow(rng.unit(), 1.4);
    // Each step along the strength list adds 30% of the base price, so strengths have to be listed
    // from low to high for the dearer ones to cost more.
    price *= 1.0 + 0.3 * strengthIndex;
    // Price grows with the square root of the pack, measured against the first pack listed: 40
    // instead of 10 costs twice as much, not four times. Forms whose first pack is 1 are not
    // scaled.
    if (form.packs[0] > 1 && pack > 1)
        price *= std::sqrt(double(pack) / form.packs[0]);
    price = roundPrice(price);
    double oldprice = price;
    const bool changed = rng.chance(0.3);
    // About three rows in ten get a price rise, with the old price found by dividing by 1.08 to
    // 1.35.
    if (changed) {
        oldprice = roundPrice(price / (1.08 + 0.27 * rng.unit()));
        // Rounding can bring the old price back up to the new one: 1 / 1.08 is 0.93, which rounds
        // to 1. The old price is then lowered by one unit but not below 0.25, here to 0.25.
        if (oldprice >= price)
            oldprice = std::max(0.25, price - 1);
    }

    // A slot left unset is null, while a slot set to QString() is an empty text. The JSON shows
    // the difference as null against "", but in the CSV both are an empty field.
    Row row;
    row[0] = QString::number(10000 + index);
    row[1] = nameParts.join(' ');
    row[2] = arabicParts.join(' ');
    row[3] = priceText(oldprice);
    row[4] = priceText(price);
    row[5] = QString::fromUtf8(ing.active);
    row[6] = QString();
    QString description = QString::fromUtf8(ing.description);
    if (rng.chance(0.25))
        description =
            QStringLiteral("%1 (%2). %3").arg(QString::fromUtf8(form.form), QString::fromUtf8(ing.active), description);
    row[7] = description;
    row[8] = QString::fromUtf8(companies()[brand.company]);
    row[9] = QString::fromUtf8(form.form);
    // Roughly one row in fifty leaves the units null, so readers of the catalogue meet that case.
    if (!rng.chance(0.02))
        row[10] = QString::number(pack);
    // The remainder plus 100000000 has exactly nine digits, which with the three-digit prefix
    // makes the twelve that ean13 needs. Since 37 shares no factor with 900000000, indexes below
    // that number give different codes. Index 0 gives 223456789.
    const quint64 body = (123456789ULL + quint64(index) * 37ULL) % 900000000ULL + 100000000ULL;
    row[11] = ean13(QStringLiteral("622") + QString::number(body));
    row[12] = QString::fromUtf8(form.route);
    row[13] = QString::fromUtf8(ing.pharmacology);
    // Cubing pushes most medicines towards few sales: a draw of 0.5 becomes 0.125, which at weight
    // 8 gives 400 plus a small random extra.
    const double popularity = std::pow(rng.unit(), 3.0);
    row[14] = QString::number(qint64(popularity * ing.weight * 400) + rng.below(40));
    // The two periods meet at one moment, so rows with a changed price are dated in the later year
    // and unchanged ones before it.
    const qint64 from = changed ? 1717200000 : 1640995200; // 2024-06-01 / 2022-01-01 UTC
    const qint64 to = changed ? 1748736000 : 1717200000;   // 2025-06-01 / 2024-06-01 UTC
    row[15] = QString::number(from + qint64(rng.unit() * double(to - from)));
    row[16] = QString::number(plan.cosmetic && form.route == QLatin1String("Topical") ? 1 : 0);
    if (rng.chance(0.1)) {
        static const char* const prefixes[] = {"629", "628", "890", "400", "300"};
        // Built like the main barcode but from another start and step, again with nine digits:
        // index 0 gives 187654321.
        const quint64 second = (987654321ULL + quint64(index) * 53ULL) % 900000000ULL + 100000000ULL;
        row[17] = ean13(QString::fromLatin1(prefixes[rng.below(5)]) + QString::number(second));
    } else {
        row[17] = QString();
    }
    row[18] = QString();
    row[19] = plan.uses;
    row[20] = QString::fromUtf8(form.dose);
    row[21] = QStringLiteral("0");
    row[22] = QString::number(rng.chance(0.03) ? 1 : 0);
    return row;
}

// ---- writers ----

bool needsQuotes(const QString& v)
{
    // An empty value is written bare. Returning here also keeps front() and back() below from
    // being called on an empty string.
    if (v.isEmpty())
        return false;
    if (v.contains(',') || v.contains('"') || v.contains('\r') || v.contains('\n') || v.front().isSpace() ||
        v.back().isSpace())
        return true;
    // Anything an unquoted field could be read as a number from must keep its exact text.
    const QChar c = v.front();
    return c.isDigit() || c == '+' || c == '-' || c == '.' || c == 'N' || c == 'I';
}

// Appends one CSV record. The number columns skip the quoting test, which would otherwise quote
// them for starting with a digit.
void appendCsvRow(QByteArray& out, const Row& row)
{
    for (int c = 0; c < 23; ++c) {
        if (c)
            out += ',';
        if (!row[c])
            continue;
        const QString& v = *row[c];
        if (isIntegerColumn(c) || isNumericTextColumn(c) || !needsQuotes(v)) {
            out += v.toUtf8();
        } else {
            out += '"';
            // The replacement works on a copy because replace() changes the string it is called on
            // and the row is const. A quote inside a quoted field is written twice.
            out += QString(v).replace('"', QStringLiteral("\"\"")).toUtf8();
            out += '"';
        }
    }
    out += "\r\n";
}

void appendJsonString(QByteArray& out, const QString& v)
{
    out += '"';
    for (const QChar ch : v) {
        const char16_t u = ch.unicode();
        if (u == '"' || u == '\\') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\n";
        } else if (u == '\r') {
            out += "\\r";
        } else if (u == '\t') {
            out += "\\t";
        } else if (u < 0x20) {
            out += QByteArray("\\u00") + QByteArray::number(u, 16).rightJustified(2, '0');
        } else {
            out += QString(ch).toUtf8();
        }
    }
    out += '"';
}

// Appends one object, with its separating comma in front so that nothing trails the last row; main
// writes the brackets around them. Integer columns go out bare, while prices, barcodes and dates
// are JSON strings.
void appendJsonRow(QByteArray& out, const Row& row, bool first)
{
    out += first ? "\n{" : ",\n{";
    for (int c = 0; c < 23; ++c) {
        if (c)
            out += ',';
        out += '"';
        out += kColumns[c];
        out += "\":";
        if (!row[c])
            out += "null";
        else if (isIntegerColumn(c))
            out += row[c]->toUtf8();
        else
            appendJsonString(out, *row[c]);
    }
    out += '}';
}

// Writes the buffer out and empties it. Without a file it reports success and leaves the buffer
// alone. A short write gives false, yet the buffer is still emptied, so the same bytes are not
// sent twice.
bool flush(QFile* file, QByteArray& buffer)
{
    if (!file)
        return true;
    const bool ok = file->write(buffer) == buffer.size();
    buffer.clear();
    return ok;
}

} // namespace

// Returns 2 for bad arguments and 1 when a file cannot be opened or written or when the check at
// the end fails. Messages go to stderr, because standard output may be carrying the CSV.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qint64 rows = 3200;
    quint64 seed = 20240601;
    QString csvPath;
    QString jsonPath;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const QString value = i + 1 < args.size() ? args[i + 1] : QString();
        // A count that is zero, negative or not a number fails this test and ends in the usage
        // message.
        if (a == "--rows" && value.toLongLong() > 0) {
            rows = value.toLongLong();
            ++i;
        } else if (a == "--seed" && !value.isEmpty()) {
            seed = value.toULongLong();
            ++i;
        } else if (a == "--csv" && !value.isEmpty()) {
            csvPath = value;
            ++i;
        } else if (a == "--json" && !value.isEmpty()) {
            jsonPath = value;
            ++i;
        } else {
            std::fprintf(stderr, "usage: catalogue_generator [--rows N] [--seed S] [--csv FILE] [--json FILE]\n");
            return 2;
        }
    }

    QFile csvFile;
    QFile jsonFile;
    QFile* csv = nullptr;
    QFile* json = nullptr;
    // With neither file named the CSV goes to standard output; with --json alone csv stays null
    // and no CSV is made.
    if (!csvPath.isEmpty() || jsonPath.isEmpty()) {
        csv = &csvFile;
        const bool opened = csvPath.isEmpty() ? csvFile.open(stdout, QIODevice::WriteOnly)
                                              : (csvFile.setFileName(csvPath), csvFile.open(QIODevice::WriteOnly));
        if (!opened) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(csvPath));
            return 1;
        }
    }
    if (!jsonPath.isEmpty()) {
        json = &jsonFile;
        jsonFile.setFileName(jsonPath);
        if (!jsonFile.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(jsonPath));
            return 1;
        }
    }

    // One generator serves both the plans and the rows, so the plans must be built first and in
    // full for the rows to repeat.
    Rng rng(seed);
    QList<IngredientPlan> plans = buildPlans(rng);
    int totalWeight = 0;
    for (const IngredientPlan& p : plans)
        totalWeight += p.ingredient->weight;
    // Every ingredient first gets a few products, so each has alternatives and every use key is
    // reached; the rest follow the ingredients' weights.
    const qint64 perIngredient = std::min<qint64>(6, rows / plans.size());

    QByteArray csvBuffer;
    QByteArray jsonBuffer;
    for (int c = 0; c < 23; ++c)
        csvBuffer += (c ? "," : "") + QByteArray(kColumns[c]);
    csvBuffer += "\r\n";
    jsonBuffer += '[';
    QList<qint64> keyHits(qsizetype(useKeys().size()), 0);
    bool ok = true;
    for (qint64 i = 0; i < rows; ++i) {
        int pick = 0;
        // The first rows go round the ingredients in turn. With fewer rows than ingredients
        // perIngredient is 0 and each row is drawn by weight.
        if (i < perIngredient * plans.size()) {
            pick = int(i % plans.size());
        } else {
            // Walks the weights until the draw falls inside one. With weights 3, 5 and 2 a draw of
            // 6 leaves 3 after the first, which is below 5, so the second is picked. A draw below
            // totalWeight keeps the walk inside the list.
            int w = rng.below(totalWeight);
            while (w >= plans[pick].ingredient->weight)
                w -= plans[pick++].ingredient->weight;
        }
        const Row row = makeRow(i, plans[pick], rng);
        // Counts rows whose description holds the key's English text. makeRow sets column 7 in
        // each row, so it can be read without a test.
        for (qsizetype k = 0; k < keyHits.size(); ++k)
            if (row[7]->contains(QString::fromUtf8(useKeys()[k].english)))
                ++keyHits[k];
        if (csv)
            appendCsvRow(csvBuffer, row);
        if (json)
            appendJsonRow(jsonBuffer, row, i == 0);
        // Writing at about 1 MiB keeps memory flat for large catalogues. flush stands before ok so
        // that it still runs, and empties the buffer, after an earlier failure.
        if (csvBuffer.size() > (1 << 20))
            ok = flush(csv, csvBuffer) && ok;
        if (jsonBuffer.size() > (1 << 20))
            ok = flush(json, jsonBuffer) && ok;
    }
    jsonBuffer += "\n]\n";
    ok = flush(csv, csvBuffer) && ok;
    ok = flush(json, jsonBuffer) && ok;
    if (!ok) {
        std::fprintf(stderr, "write failed\n");
        return 1;
    }

    // Starts at the row count and goes down only on a smaller value, so the first of several equal
    // keys is named, and none is if each key matched each row.
    qint64 fewest = rows;
    QString fewestKey;
    for (qsizetype k = 0; k < keyHits.size(); ++k) {
        if (keyHits[k] < fewest) {
            fewest = keyHits[k];
            fewestKey = QString::fromUtf8(useKeys()[k].english);
        }
    }
    std::fprintf(stderr, "%lld rows, %lld active ingredients, %lld use keys; fewest matches: %lld (\"%s\")\n", rows,
                 qint64(plans.size()), qint64(useKeys().size()), fewest, qPrintable(fewestKey));
    // Small catalogues are exempt, as they may not reach each key. The files are already written
    // at this point; the check changes the exit code, not the output.
    if (rows >= 1000 && fewest < 5) {
        std::fprintf(stderr, "a use key matches fewer than five medicines\n");
        return 1;
    }
    return 0;
}
