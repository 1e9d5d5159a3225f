#pragma once
// The main card of the details page: the picture, the Arabic and trade names, the kind of
// record, the active ingredient, the unit price and the price (with the old one when it differs),
// painted as one sheet. Its texts go by the names the page's labels had ("arabicNameLabel",
// "priceBox", …).
#include "data/catalogue/medicine_model.h"
#include "ui/text/text_sheet.h"

namespace vantel {

class PictureBox;

class MedicineCardSheet : public TextSheet
{
    Q_OBJECT
public:
    // `custom`: a record of the shop's own list rather than of the catalogue.
    MedicineCardSheet(const MedicineModel& record, bool custom, QWidget* parent = nullptr);

    PictureBox* pictureBox() const { return _picture; }

    // The old price is shown only when it is there, not empty and not the same text as the price.
    static bool showsOldPrice(const MedicineModel& record);

protected:
    int arrange(int width) override;
    void paintDecorations(QPainter& painter) override;

private:
    PictureBox* _picture = nullptr;
    int _dividerY = 0;
    int _arabic = -1;
    int _trade = -1;
    int _badge = -1;
    int _active = -1;
    int _unitCaption = -1;
    int _unitValue = -1;
    int _price = -1;
    int _oldPrice = -1;
};

} // namespace vantel
