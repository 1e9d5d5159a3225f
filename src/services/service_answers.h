#pragma once
// The price service's small answers decoded: the dashboard message, the day's price increases and
// the account name. Pure functions without widgets, safe on any thread, so that every shape of
// answer can be tried on them alone.

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace vantel {

namespace serviceanswers {

// The dashboard message: two captions and the links they open.
struct Message
{
    QString title;
    QString url;
    QString title2;
    QString url2;
};

// The body read as UTF-8 JSON: an object whose members title, url, title2 and url2 are texts, a
// missing or null member counting as empty text. Anything else gives nullopt and the reason.
std::optional<Message> parseMessage(const QByteArray& body, QString* error);

// One row of the price increases, each field in its text form (nullopt when missing or null).
struct PriceIncrease
{
    std::optional<QString> name;
    std::optional<QString> arabic;
    std::optional<QString> price;
    std::optional<QString> oldprice;
    std::optional<QString> dateUpdated;
};

// The decoded answer text must be a JSON array; an element that is not an object gives a row
// without fields. Otherwise nullopt and the reason.
std::optional<std::vector<PriceIncrease>> parsePriceIncreases(const QString& text, QString* error);

// The account answer. `changes` is false for an empty array or anything but an array (the name
// stays); otherwise `name` is the first element's text `name`, empty when missing or null. A
// first element that is not an object, or a name that is not text, gives nullopt and the reason.
struct AccountName
{
    bool changes = false;
    QString name;
};
std::optional<AccountName> parseAccountName(const QString& text, QString* error);

} // namespace serviceanswers

} // namespace vantel
