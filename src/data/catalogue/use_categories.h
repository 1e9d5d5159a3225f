#pragma once
// The therapeutic-use categories of the uses guide. They are built into the program, not stored
// in the database: a medicine belongs to a category when its description contains the key.
#include <QList>
#include <QString>

namespace vantel {

struct UseCategory
{
    QString id;           // the category's number as text; identifies the row only
    QString english_uses; // the search key, used exactly as written (stems, trailing dots)
    QString arabic_uses;  // the name shown to the user
    QString img;          // picture file name under "assets/usesimg/"
};

// The 72 categories in the order their tiles are shown.
const QList<UseCategory>& useCategories();

} // namespace vantel
