#pragma once
#include <QByteArray>
#include <QString>

namespace jsontext {

// A JSON string literal (with its quotes): only the quotation mark, the backslash and control
// characters are escaped; every other character, Arabic included, is written as it is (UTF-8).
// For texts whose member order matters (invoice items, analytics events), where QJsonObject would
// sort the keys.
QByteArray quoted(const QString& text);

} // namespace jsontext
