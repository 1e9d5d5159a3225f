#pragma once
// What an instant update changed: the catalogue before it compared with the rows that replace it.
// A medicine is the same one before and after when its vendor id (original_id) is the same, or,
// for rows without one, its name; several rows with one key pair up in their order.
#include "data/catalogue/medicine_model.h"
#include "data/catalogue/price_history.h"
#include "data/db/db_result.h"

#include <QHash>
#include <QString>
#include <utility>
#include <vector>

struct sqlite3;

namespace vantel {

namespace cataloguechanges {

enum class Kind { Added, Removed, Up, Down, Other };

// One listed change; unchanged medicines are only counted.
struct Change
{
    Kind kind = Kind::Other;
    OptInt originalId;
    QString name;
    QString foldedName;    // for the list's search, folded on the database thread
    OptText oldPrice;      // absent for an added medicine
    OptText newPrice;      // absent for a removed one
    double difference = 0; // new − old, when both prices are numbers
};

struct Summary
{
    qint64 added = 0;
    qint64 removed = 0;
    qint64 up = 0;
    qint64 down = 0;
    qint64 unchanged = 0;
    qint64 other = 0; // the price text changed but one of the two is not a number
    std::vector<Change> changes;
};

// The part of a druglist row the comparison needs.
struct Row
{
    OptInt originalId;
    OptText name;
    OptText price;
};

// Database thread: druglist's rows as they are now.
DbResult<std::vector<Row>> readRows(sqlite3* db);

// The pairing as the new rows come, a batch at a time: each new row takes the first old row left
// with its key; what is left at the end was removed.
class Comparison
{
public:
    explicit Comparison(std::vector<Row> before);
    void add(const OptInt& originalId, const OptText& name, const OptText& price);
    // The summary of every row added so far and the old rows none took; once.
    Summary finish();

private:
    std::vector<Row> _before;
    // Key → the old rows with it, in order, and how many of them are taken.
    QHash<QString, std::pair<std::vector<size_t>, size_t>> _oldByKey;
    std::vector<bool> _matched;
    Summary _summary;
};

Summary compare(const std::vector<Row>& before, const std::vector<MedicineModel>& after);

// The price-history rows of a summary: the medicines found on both sides whose price text changed.
std::vector<pricehistory::Change> historyOf(const Summary& summary);

} // namespace cataloguechanges

} // namespace vantel
