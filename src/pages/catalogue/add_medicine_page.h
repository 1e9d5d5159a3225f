#pragma once
// Form for a medicine of the user's own: writes one row into custom_druglist and, when that
// succeeds, closes with the result true.
#include "data/catalogue/medicine_model.h"

#include <QWidget>

class QProgressBar;
class QPushButton;

namespace vantel {

class MedicineFormField;

class AddMedicinePage : public QWidget
{
    Q_OBJECT
public:
    explicit AddMedicinePage(QWidget* parent = nullptr);

    bool isSaving() const { return _saving; }

private:
    // The record a save writes for the current input (Date_updated = `nowSeconds`).
    MedicineModel buildRecord(qint64 nowSeconds) const;
    void _saveMedicine();
    bool _validate();
    void _render();
    bool _isShown() const;

    bool _saving = false;

    MedicineFormField* _name = nullptr;
    MedicineFormField* _arabic = nullptr;
    MedicineFormField* _price = nullptr;
    MedicineFormField* _units = nullptr;
    MedicineFormField* _active = nullptr;
    MedicineFormField* _company = nullptr;
    MedicineFormField* _barcode = nullptr;
    MedicineFormField* _description = nullptr;
    QPushButton* _saveButton = nullptr;
    QProgressBar* _savingIndicator = nullptr;
};

} // namespace vantel
