#pragma once
// The application's only top-level page: a sidebar with eight entries at the start edge and a
// content area that holds exactly one page. It owns the state that outlives pages (the quick
// search state: text, results, catalogue count, the price service's message) and fills it in.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QStackedWidget;

namespace vantel {

class AppShortcuts;
class PrinterSource;
class QuickSearchPage;
class QuickSearchState;
namespace ui {
class FileChooser;
}

class MainDashboard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int pageCount = 8;
    // Builds a fresh page each time its entry is selected; the dashboard owns what it returns.
    using PageFactory = std::function<QWidget*()>;

    explicit MainDashboard(QWidget* parent = nullptr);
    ~MainDashboard() override;

    // Heading of page 0 and title of the page-view events, by index.
    static const QStringList& pageTitles();
    // Sidebar entry texts and their icon names, by index.
    static const QStringList& sidebarTexts();
    static const QStringList& sidebarIcons();

    // Plugs the page of entry `index` (1 to 7) in; without a factory a placeholder shows the title.
    void setPageFactory(int index, PageFactory factory);

    // What a click on sidebar entry `index` does (also when it is already selected).
    void selectPage(int index);
    int selectedIndex() const { return _selectedIndex; }
    // The page in the content area (the quick search page for index 0).
    QWidget* currentPage() const;
    QuickSearchPage* quickSearchPage() const { return _quickSearch; }
    // What the quick search page shows; lives as long as the dashboard.
    QuickSearchState* quickSearchState() const { return _quickSearchState; }
    const QString& version() const { return _version; }
    // Ctrl+1 … Ctrl+8 and F1 (the help sheet).
    AppShortcuts* shortcuts() const { return _shortcuts; }

    // Given to the pages built from now on: what asks the user for files and folders, and the
    // printers an invoice may go to. The system's unless set.
    void setFileChooser(std::shared_ptr<ui::FileChooser> chooser) { _fileChooser = std::move(chooser); }
    const std::shared_ptr<ui::FileChooser>& fileChooser() const { return _fileChooser; }
    void setPrinterSource(std::shared_ptr<PrinterSource> printers) { _printers = std::move(printers); }
    const std::shared_ptr<PrinterSource>& printerSource() const { return _printers; }

    // How long the price service's message is waited for, as a whole (priceservice::messageTimeoutMs
    // unless set before the window first shows).
    void setMessageTimeLimit(int milliseconds) { _messageTimeLimitMs = milliseconds; }

    // The completion callback handed to the instant update page; safe to call after the
    // dashboard is gone (it then does nothing).
    std::function<void()> instantUpdateCallback();

signals:
    // A count load finished and stored its number (tests wait for it).
    void totalCountLoaded(qint64 count);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* _buildSidebar();
    QAbstractButton* _buildSidebarItem(const QString& icon, const QString& text, int index);
    void _buildCurrentPage();

    void _loadTotalMedicinesCount();
    void _storeTotalCount(qint64 count);
    void _fetchServerMessage();
    void _initPackageInfo();
    void _logScreenView(const QString& title);
    void _onInstantUpdateCompleted();

    int _selectedIndex = 0;
    QString _version = QStringLiteral("1.0.0");
    bool _started = false;
    int _messageTimeLimitMs;
    std::shared_ptr<ui::FileChooser> _fileChooser;
    std::shared_ptr<PrinterSource> _printers;
    QuickSearchState* _quickSearchState = nullptr;

    std::array<PageFactory, pageCount> _factories;
    QButtonGroup* _entries = nullptr;
    QLabel* _versionLabel = nullptr;
    QStackedWidget* _content = nullptr;
    QWidget* _quickSearchHolder = nullptr;
    QuickSearchPage* _quickSearch = nullptr;
    QPointer<QWidget> _page; // the page of index 1 to 7 while one is shown
    AppShortcuts* _shortcuts = nullptr;
};

} // namespace vantel
