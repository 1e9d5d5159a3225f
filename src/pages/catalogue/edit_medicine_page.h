#pragma once
// Form that changes one medicine of either table: reads it by (id, table), shows nine of its
// fields and writes the whole record back into the same table, keeping every field it does not show.
#include "data/catalogue/medicine_model.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace vantel {

class MedicineFormField;

class EditMedicinePage : public QWidget
{
    Q_OBJECT
public:
    // The table is the listed row's own; original_id plays no part in finding the record.
    EditMedicinePage(qint64 medicineId, CatalogueTable table, QWidget* parent = nullptr);

    bool isLoading() const { return _loading; }
    const std::optional<MedicineModel>& record() const { return _record; }

    static QString loadingTitle();
    static QString formTitle();

    // Pushes the form for the medicine (id, table) on the page stack `from` is in; `saved` runs
    // after a save went through, not when the form is left with the back arrow.
    static void open(QWidget* from, qint64 medicineId, CatalogueTable table, std::function<void()> saved);

signals:
    // Loading finished: the form, the not-found text or the load error is on screen.
    void loadFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _loadMedicineData();
    void _updateMedicine();
    void _buildForm(const MedicineModel& record);
    bool _validate();
    MedicineModel _recordToWrite(qint64 nowSeconds) const;
    void _render();
    bool _isShown() const;

    const qint64 _medicineId;
    const CatalogueTable _table;
    bool _loading = true;
    QString _loadError; // the last read failed with this error
    std::optional<MedicineModel> _record;

    QLineEdit* _nameController = nullptr;
    QLineEdit* _arabicController = nullptr;
    QLineEdit* _priceController = nullptr;
    QLineEdit* _oldPriceController = nullptr;
    QLineEdit* _activeController = nullptr;
    QLineEdit* _companyController = nullptr;
    QLineEdit* _unitsController = nullptr;
    QLineEdit* _barcodeController = nullptr;
    QPlainTextEdit* _descriptionController = nullptr;

    MedicineFormField* _nameField = nullptr;
    MedicineFormField* _arabicField = nullptr;
    MedicineFormField* _priceField = nullptr;
    MedicineFormField* _oldPriceField = nullptr;
    MedicineFormField* _unitsField = nullptr;

    QStackedWidget* _states = nullptr;
    QWidget* _loadingPane = nullptr;
    QLabel* _notFoundLabel = nullptr;
    QWidget* _errorPane = nullptr;
    QLabel* _errorLabel = nullptr;
    QPushButton* _retryButton = nullptr;
    QWidget* _formPane = nullptr;
    QWidget* _formHolder = nullptr;
};

} // namespace vantel
