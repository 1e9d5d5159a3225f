// The calculator's search page by page (DatabaseHelper::getCalculatePage).
#include "data/catalogue_listing.h"
#include "data/database_helper.h"

QFuture<DbResult<catalogue::CalculatorPage>> DatabaseHelper::getCalculatePage(const QString& query, qint64 offset,
                                                                              qint64 limit)
{
    const catalogue::SearchTerms terms = catalogue::SearchTerms::from(query);
    return dbthread::run(pool(), [this, terms, offset, limit] {
        const DbResult<catalogue::CatalogueListing*> listing = this->listing();
        if (!listing.ok())
            return DbResult<catalogue::CalculatorPage>::fail(listing.failure());
        return listing.value->calculatorPage(terms, limit, offset);
    });
}
