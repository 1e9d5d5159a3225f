#pragma once
// One medicine in full, with every alternative of the same active ingredient (cheapest first,
// page by page). Opened over the main window from a search result or another medicine's
// alternatives; it only reads, and hands an alternative to whoever adds it to an invoice. Its
// reads run on the database thread; an answer that arrives after the page is closed is dropped.
#include "data/catalogue/medicine_details.h"
#include "data/catalogue/medicine_model.h"
#include "data/catalogue/price_history.h"
#include "data/database_helper.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace vantel {

class AlternativesView;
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

    // Adds a medicine to the invoice being made; the dashboard gives it to every details page.
    // Without one the alternatives offer no "أضف للفاتورة".
    using AddToInvoice = std::function<void(const MedicineModel& medicine)>;
    void setAddToInvoice(AddToInvoice add);

    State state() const { return _state; }
    const std::optional<MedicineModel>& record() const { return _details.record; }
    // The alternatives loaded so far, in the order shown, and how many there are in all.
    const QList<MedicineModel>& alternatives() const;
    qint64 alternativesTotal() const { return _details.alternativesTotal; }
    // The list of the alternatives; nullptr until loaded, or when there are none.
    AlternativesView* alternativesView() const { return _alternatives; }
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
    // The keys the F1 sheet lists: those of the alternatives, once they are shown.
    void _applyShortcuts();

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
    AlternativesView* _alternatives = nullptr;
    QLabel* _alternativesCount = nullptr;
    AddToInvoice _addToInvoice;
};

} // namespace vantel
