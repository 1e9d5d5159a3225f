#pragma once
// The "medicine details" card of the details page: a heading and six rows of a glyph, a caption
// and the medicine's value (company, dosage form, units, barcode, uses, description), painted as
// one sheet. The captions go by "specLabel<n>", the values by "specValue<n>".
#include "data/catalogue/medicine_model.h"
#include "ui/text/text_sheet.h"

#include <QList>
#include <QPixmap>

namespace vantel {

class MedicineSpecsSheet : public TextSheet
{
    Q_OBJECT
public:
    explicit MedicineSpecsSheet(const MedicineModel& record, QWidget* parent = nullptr);

protected:
    int arrange(int width) override;
    void paintDecorations(QPainter& painter) override;

private:
    struct Row
    {
        QPixmap glyph;
        int caption = -1;
        int value = -1;
        int top = 0;
    };
    int _heading = -1;
    int _dividerY = 0;
    QList<Row> _rows;
};

} // namespace vantel
