#pragma once
// The price service's list of recent price increases, 100 rows to a page.
#include <QWidget>
#include <optional>
#include <vector>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace vantel {

class PriceRowsModel;
class PriceRowDelegate;
struct ServiceAnswer;

class PricesList : public QWidget
{
    Q_OBJECT
public:
    static constexpr int pageSize = 100;

    explicit PricesList(qint64 accountNumber, QWidget* parent = nullptr);

    qint64 offset() const { return _offset; }
    int page() const { return _page; }
    bool isLoading() const { return _loading; }
    QString name() const { return _name; }
    qsizetype rowCount() const { return qsizetype(_rows.size()); }

    // What the Next button does, also while the button is disabled: without a full page there
    // is no next one, and the user is told so.
    void nextPage() { _nextPage(); }

    // One row of the service's answer: the text forms of its fields (nullopt when missing/null).
    struct Increase
    {
        std::optional<QString> name;
        std::optional<QString> arabic;
        std::optional<QString> price;
        std::optional<QString> oldprice;
        std::optional<QString> dateUpdated;
    };

private:
    void getPriceListLatest(qint64 offset);
    void _onRowsAnswer(int generation, const ServiceAnswer& answer);
    void _onNameAnswer(int generation, const ServiceAnswer& answer);
    void _endFetch(int generation, const QString& error);
    void _nextPage();
    void _previousPage();
    void _refresh();
    void _rebuild();
    void _alignHeader();
    bool eventFilter(QObject* watched, QEvent* event) override;

    const qint64 _accountNumber;
    std::vector<Increase> _rows;
    bool _loading = false;
    qint64 _offset = 0;
    int _page = 1;
    QString _name;
    // Why the last fetch brought no rows (Arabic), empty when the service answered.
    QString _failure;
    // Each fetch gets a number; answers of a fetch that a newer one replaced are dropped.
    int _generation = 0;

    QLabel* _nameLabel = nullptr;
    QLabel* _emptyLabel = nullptr;
    QStackedWidget* _listStack = nullptr;
    QWidget* _header = nullptr;
    QListView* _list = nullptr;
    PriceRowsModel* _model = nullptr;
    PriceRowDelegate* _delegate = nullptr;
    QToolButton* _previousButton = nullptr;
    QToolButton* _nextButton = nullptr;
    QLabel* _pageNumber = nullptr;
    QPushButton* _refreshChip = nullptr;
};

} // namespace vantel
