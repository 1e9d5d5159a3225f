// The listings shown page by page: the calculator's search and the medicines of a use.
#include "data/catalogue_listing.h"
#include "data/database_helper.h"

QFuture<DbResult<catalogue::CalculatorPage>> DatabaseHelper::getCalculatePage(const QString& query, qint64 offset,
                                                                              qint64 limit)
{
    // Parsed before queueing, so the job holds its own copy of the terms.
    const catalogue::SearchTerms terms = catalogue::SearchTerms::from(query);
    return dbthread::run(pool(), [this, terms, offset, limit] {
        // Asked for inside each job: reopening the database replaces the listing, so a pointer
        // kept from an earlier job could dangle.
        const DbResult<catalogue::CatalogueListing*> listing = this->listing();
        if (!listing.ok())
            return DbResult<catalogue::CalculatorPage>::fail(listing.failure());
        // The listing takes limit before offset, the reverse of this method. Both are qint64, so a
        // mix-up would still compile: offset 50 and limit 25 would become 50 rows from row 25.
        return listing.value->calculatorPage(terms, limit, offset);
    });
}

QFuture<DbResult<catalogue::CalculatorPage>> DatabaseHelper::getUsesPage(const QString& term, qint64 offset,
                                                                         qint64 limit)
{
    return dbthread::run(pool(), [this, term, offset, limit] {
        const DbResult<catalogue::CatalogueListing*> listing = this->listing();
        if (!listing.ok())
            return DbResult<catalogue::CalculatorPage>::fail(listing.failure());
        return listing.value->usesPage(term, limit, offset);
    });
}
