#pragma once
// The settings' "بيانات الصيدلية للطباعة": the pharmacy's name, address, phone and footer note,
// the paper and the printer used for invoices, saved with "حفظ بيانات الصيدلية".
#include "services/app_settings.h"

#include <QFrame>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vantel {

class PharmacyDetailsSection : public QFrame
{
    Q_OBJECT
public:
    explicit PharmacyDetailsSection(QWidget* parent = nullptr);

    // What the fields hold now (saved or not).
    appsettings::PharmacyDetails details() const;

private:
    void _load();
    void _save();

    QLineEdit* _name = nullptr;
    QLineEdit* _address = nullptr;
    QLineEdit* _phone = nullptr;
    QPlainTextEdit* _footer = nullptr;
    QComboBox* _paper = nullptr;
    QComboBox* _printer = nullptr;
    QPushButton* _saveButton = nullptr;
};

} // namespace vantel
