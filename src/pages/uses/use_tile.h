#pragma once
// One category tile of the uses guide: the picture, a thin line and the Arabic name on a light
// blue rounded card. A button underneath, so mouse, keyboard and screen readers all reach it.
#include "data/catalogue/use_categories.h"

#include <QAbstractButton>
#include <QStringList>

class QLabel;

namespace vantel {

class UseTile : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kWidth = 140;
    static constexpr int kPictureSize = 120;

    // `picturePath` is where the picture is read from; when it cannot be read the tile shows the
    // medical kit icon instead and works the same.
    UseTile(const UseCategory& category, const QString& picturePath, QWidget* parent = nullptr);

    // Decodes the pictures at `paths` for a screen of density `dpr` at once, side by side, for the
    // tiles about to be made (each tile otherwise decodes its own when it is made).
    static void preparePictures(const QStringList& paths, qreal dpr);

    const UseCategory& category() const { return _category; }
    // False when the picture could not be loaded and the icon stands in for it.
    bool hasPicture() const { return _hasPicture; }

    // The height the name needs to show whole, wrapped at the tile's width.
    int nameHeightNeeded() const;
    // Gives the name at least this height (and never less than it needs, nor than two lines):
    // the page gives every tile the tallest need, so the rows line up and no name is cut.
    void setNameHeight(int height);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    UseCategory _category;
    bool _hasPicture = false;
    QLabel* _picture = nullptr;
    QWidget* _line = nullptr;
    QLabel* _name = nullptr;
};

} // namespace vantel
