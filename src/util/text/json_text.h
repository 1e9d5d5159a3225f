#pragma once
#include <QByteArray>
#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace vantel {

namespace jsontext {

// A JSON string literal (with its quotes): only the quotation mark, the backslash and control
// characters are escaped; every other character, Arabic included, is written as it is (UTF-8).
// For texts whose member order matters (invoice items, analytics events), where QJsonObject would
// sort the keys.
QByteArray quoted(const QString& text);

// A JSON value's text form as the catalogue stores it (nullopt for null): strings unchanged,
// integers in decimal, reals in shortest round-trip form, true/false as words, objects and arrays
// as compact JSON. Shared by the catalogue's rows and the service's smaller answers.
std::optional<QString> textForm(const nlohmann::json& value);

} // namespace jsontext

} // namespace vantel
