#pragma once
// Management view of the whole catalogue (druglist and custom_druglist together): prefix search,
// 15 rows a page, most sold first, with add, edit and delete.
#include "data/catalogue/medicine_model.h"
#include "util/latest_request.h"

#include <QList>
#include <QWidget>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;

namespace vantel {

class MedicineTableModel;

class MedicineTablePage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int pageSize = 15;

    explicit MedicineTablePage(QWidget* parent = nullptr);

    // Observable state (the footer and table show the same).
    qint64 totalCount() const { return _totalCount; }
    int currentPage() const { return _currentPage; }
    int pageCount() const;
    bool isLoading() const { return _loading; }
    const QList<MedicineModel>& rows() const;

    // "إجمالي الأصناف: " total "  |  الصفحة " page " من " pages
    static QString footerText(qint64 total, int currentPage, int pageCount);

signals:
    void refreshStarted();
    // The newest refresh's count and rows are on screen.
    void refreshFinished();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _refreshTableData();
    void _onSearchTriggered(const QString& text);
    void _deleteMedicineItem(const MedicineModel& record);
    void _openAddPage();
    void _openEditPage(const MedicineModel& record);
    void _goToPage(int page);
    // The row the keyboard acts on: the selected one, else the current one (none while loading).
    std::optional<MedicineModel> _selectedRecord() const;

    void _render();
    // The refresh's answer shown: its rows, or the sentence of its failure with none.
    void _showRows(const QString& failure, qint64 total, const QList<MedicineModel>& rows);
    void _updateArrowIcons();

    // Page state.
    qint64 _totalCount = 0;
    int _currentPage = 0;
    bool _loading = true;
    // Why the last refresh could not read the catalogue; empty when it did.
    QString _loadFailure;
    // Answers of a refresh that a newer one replaced are dropped, so overlapping refreshes (one
    // per keystroke) always end on the current text and page.
    vantel::LatestRequest _refresh;

    QLineEdit* _searchField = nullptr;
    QToolButton* _clearButton = nullptr;
    QPushButton* _addButton = nullptr;
    QStackedWidget* _cardStates = nullptr;
    QProgressBar* _loadingIndicator = nullptr;
    QLabel* _emptyLabel = nullptr;
    QWidget* _tableArea = nullptr;
    MedicineTableModel* _model = nullptr; // the rows of the current page
    QTableView* _table = nullptr;
    QFrame* _footer = nullptr;
    QLabel* _footerLabel = nullptr;
    QToolButton* _previousButton = nullptr;
    QToolButton* _nextButton = nullptr;
};

} // namespace vantel
