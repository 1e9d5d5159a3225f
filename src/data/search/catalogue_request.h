#pragma once
// What a catalogue listing is asked for: the typed text in its search forms, how many rows from
// where, and (tests and benchmarks only) which plan must answer.
#include <QString>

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
    Automatic, // choose (the application always asks for this)
    Reference, // the reference statement
    Walk,      // down the sold_times indexes
    Ranges,    // the matches from the name/Arabic/barcode indexes, sorted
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
