#pragma once
// Page 0 of the dashboard: a search over the whole catalogue that answers while the user types.
// It keeps no state of its own: the text, the results, the counters and the message come from
// the dashboard (and the last update date from AuthStorage), so they survive page switches.
#include <QWidget>

class MainDashboard;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QSpacerItem;
class QStackedWidget;
class QHBoxLayout;
class ResultCardModel;

class QuickSearchPage : public QWidget
{
    Q_OBJECT
public:
    QuickSearchPage(MainDashboard& dashboard, QWidget* parent = nullptr);
    ~QuickSearchPage() override;

    // Re-reads everything it shows from the dashboard's state.
    void rebuild();

    QLineEdit* searchField() const { return _field; }
    QListView* resultsView() const { return _results; }
    ResultCardModel* resultsModel() const { return _model; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _buildStatusBar();
    QWidget* _buildSearchField();
    QWidget* _buildMessageButtons();
    void _showLastUpdateDate();
    void _openDetails(const QModelIndex& index);

    MainDashboard& _dashboard;
    int _authListener = 0;
    quint64 _shownRevision = ~quint64(0);

    QLabel* _heading = nullptr;
    QLabel* _totalLabel = nullptr;
    QLabel* _lastUpdateLabel = nullptr;
    QLabel* _matchChip = nullptr;
    QHBoxLayout* _statusRow = nullptr;
    QSpacerItem* _chipSpacer = nullptr;
    QLineEdit* _field = nullptr;
    QWidget* _messages = nullptr;
    QWidget* _firstGap = nullptr;
    QPushButton* _firstButton = nullptr;
    QWidget* _secondGap = nullptr;
    QPushButton* _secondButton = nullptr;
    QStackedWidget* _resultsArea = nullptr;
    QLabel* _emptyLabel = nullptr;
    QListView* _results = nullptr;
    ResultCardModel* _model = nullptr;
};
