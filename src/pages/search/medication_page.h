#pragma once
// One medicine in full, with up to 12 alternatives of the same active ingredient. Opened over
// the main window from a search result; it only reads. Its two statements run on the database
// thread; an answer that arrives after the page is closed is dropped.
#include "data/catalogue/medicine_details.h"
#include "data/catalogue/medicine_model.h"
#include "data/catalogue/price_history.h"
#include "data/database_helper.h"

#include <QList>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace vantel {

class PictureBox;

class MedicationPage : public QWidget
{
    Q_OBJECT
public:
    enum class State { Loading, NotFound, Loaded, Failed };

    using Details = catalogue::MedicineDetails;

    // `originalId` 0 reads custom_druglist, anything else druglist.
    MedicationPage(qint64 medicineId, qint64 originalId, QWidget* parent = nullptr);

    // Pushes a new page for the record on the page stack that holds `from`; nullptr when `from`
    // lies in no stack.
    static MedicationPage* open(QWidget* from, qint64 medicineId, qint64 originalId);

    State state() const { return _state; }
    const std::optional<MedicineModel>& record() const { return _details.record; }
    const QList<MedicineModel>& alternatives() const { return _details.alternatives; }
    const QList<pricehistory::Entry>& priceHistory() const { return _details.priceHistory; }
    PictureBox* pictureBox() const { return _picture; }

signals:
    // Loading finished (found, not found or failed).
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _loadMedicineDetails();
    void _applyTitleBar();
    void _clearBody();
    void _showLoading();
    void _showMessage(const QString& objectName, const QString& text);
    void _showLoaded();
    void _loadPicture();

    QWidget* _buildMainInfoCard();
    QWidget* _buildDetailedSpecsSection();
    QWidget* _buildPriceHistorySection();
    QWidget* _buildAlternativesPanel();
    QWidget* _buildAlternativesSection();

    bool isCustom() const { return _originalId == 0; }

    const qint64 _medicineId;
    const qint64 _originalId;
    State _state = State::Loading;
    Details _details;
    QVBoxLayout* _body = nullptr;
    PictureBox* _picture = nullptr;
};

} // namespace vantel
