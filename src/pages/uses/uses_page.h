#pragma once
// The entry of the therapeutic uses guide: the fixed categories as picture tiles; a tile opens
// the medicines of its category on the page stack.
#include <QList>
#include <QWidget>

struct UseCategory;
class UseTile;

class UsesPage : public QWidget
{
    Q_OBJECT
public:
    explicit UsesPage(QWidget* parent = nullptr);

    // The tiles in the order they are shown.
    const QList<UseTile*>& tiles() const { return _tiles; }

    // Where the pictures are read from: ":/assets/usesimg/" unless a test points elsewhere
    // (an empty string restores the default).
    static QString picturePrefix();
    static void setPicturePrefixForTests(const QString& prefix);

private:
    void _openCategory(const UseCategory& category);

    QList<UseTile*> _tiles;
};
