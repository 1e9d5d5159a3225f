#pragma once
// What a catalogue listing is asked for: the typed text in its search forms, how many rows from
// where, and (for the equivalence tests and benchmarks) whether the reference statement answers.
#include <QString>

namespace vantel {

namespace catalogue {

// The forms of a typed search text. Nothing is escaped: "%" and "_" stay LIKE wildcards.
struct SearchTerms
{
    QString trimmed;     // white space removed at both ends
    QString lowerPrefix; // trimmed, lower case, + "%"
    QString prefix;      // trimmed, unchanged, + "%"
    static SearchTerms from(const QString& text)
    {
        SearchTerms t;
        t.trimmed = text.trimmed();
        t.lowerPrefix = t.trimmed.toLower() + QLatin1Char('%');
        t.prefix = t.trimmed + QLatin1Char('%');
        return t;
    }
};

enum class ListingPlan {
    Automatic, // the index where it can answer, else the reference statement (what the program asks)
    Reference, // the reference statement
    Index,     // the catalogue index answered (catalogue_index.h)
};

struct ListingRequest
{
    SearchTerms terms; // empty: the whole catalogue
    qint64 limit = 0;
    qint64 offset = 0;
    ListingPlan plan = ListingPlan::Automatic;
};

// Page size of the management table.
inline constexpr qint64 kPageSize = 15;
// Upper bound of one quick-search answer.
inline constexpr qint64 kSearchLimit = 200;

} // namespace catalogue

} // namespace vantel
