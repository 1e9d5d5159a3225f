#pragma once
// Page 0 of the dashboard: a search over the whole catalogue that answers while the user types.
// It keeps no state of its own: it shows a QuickSearchState field by field (and the last update
// date from AuthStorage), and hands the user's edits to it, so all survives page switches.
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QSpacerItem;
class QStackedWidget;
class QHBoxLayout;
class QKeyEvent;

namespace vantel {

class AuthStorage;
struct ResultCard;
template <typename Card>
class CardListModel;
class LayoutReadingChip;
class QuickSearchState;
class ScannerDetector;

class QuickSearchPage : public QWidget
{
    Q_OBJECT
public:
    explicit QuickSearchPage(QuickSearchState& state, QWidget* parent = nullptr);
    ~QuickSearchPage() override;

    QLineEdit* searchField() const { return _field; }
    QListView* resultsView() const { return _results; }
    CardListModel<ResultCard>* resultsModel() const { return _model; }
    ScannerDetector* scanner() const { return _scanner; }
    LayoutReadingChip* readingChip() const { return _readingChip; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _buildStatusBar();
    QWidget* _buildSearchField();
    QWidget* _buildMessageButtons();
    // One per field of the state; what depends on two fields is shown by both.
    void _showText();
    void _showResults();
    void _showTotalCount();
    void _showMessage();
    void _placeMessage();
    void _showResultsArea();
    void _showLastUpdateDate();
    void _openDetails(const QModelIndex& index);
    void _openLink(const QString& link);

    // Keyboard: Down into the results, Up back to the field, Enter opens, Esc empties the field.
    void _setUpKeys();
    bool _onKey(QObject* watched, const QKeyEvent& key);
    // Enter on the text: a text that found exactly one medicine opens it, once its answer is in.
    void _submit();
    void _openSingleResult();
    void _onScanned(const QString& code);

    QuickSearchState& _state;
    AuthStorage& _auth; // the state read when the page was built, which outlives it
    int _authListener = 0;

    QLabel* _heading = nullptr;
    QLabel* _totalLabel = nullptr;
    QLabel* _lastUpdateLabel = nullptr;
    QLabel* _matchChip = nullptr;
    QHBoxLayout* _statusRow = nullptr;
    QSpacerItem* _chipSpacer = nullptr;
    QLineEdit* _field = nullptr;
    LayoutReadingChip* _readingChip = nullptr;
    QWidget* _messages = nullptr;
    QWidget* _firstGap = nullptr;
    QPushButton* _firstButton = nullptr;
    QWidget* _secondGap = nullptr;
    QPushButton* _secondButton = nullptr;
    QStackedWidget* _resultsArea = nullptr;
    QLabel* _emptyLabel = nullptr;
    QListView* _results = nullptr;
    CardListModel<ResultCard>* _model = nullptr;
    ScannerDetector* _scanner = nullptr;
    bool _awaitingAnswer = false; // the shown results are not yet those of the shown text
    bool _openWhenAnswered = false;
};

} // namespace vantel
