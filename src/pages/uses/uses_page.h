#pragma once
// The entry of the therapeutic uses guide: the fixed categories as picture tiles; a tile opens
// the medicines of its category on the page stack.
#include <QList>
#include <QString>
#include <QWidget>

namespace vantel {

struct UseCategory;
class UseTile;

class UsesPage : public QWidget
{
    Q_OBJECT
public:
    // The pictures are read from `picturePrefix` + each category's file name.
    explicit UsesPage(QWidget* parent = nullptr);
    explicit UsesPage(const QString& picturePrefix, QWidget* parent = nullptr);

    // The tiles in the order they are shown.
    const QList<UseTile*>& tiles() const { return _tiles; }

    // Where the program's pictures are: ":/assets/usesimg/".
    static QString defaultPicturePrefix();

private:
    void _openCategory(const UseCategory& category);

    QList<UseTile*> _tiles;
};

} // namespace vantel
