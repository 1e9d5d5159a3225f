#pragma once
// One-click rebuild of the main catalogue from the price service's full catalogue.
#include "data/update/catalogue_sync.h"
#include "services/app_settings.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace vantel {

class Spinner;
class UpdateSummaryView;
struct ServiceAnswer;

class InstantUpdatePage : public QWidget
{
    Q_OBJECT
public:
    // `onCompleted` runs after a successful update, while the page is still shown.
    explicit InstantUpdatePage(std::function<void()> onCompleted, QWidget* parent = nullptr);
    // Leaving the page abandons a download still under way.
    ~InstantUpdatePage() override;

    // How long the transfer may receive nothing before it is given up
    // (priceservice::catalogueStallLimitMs unless set before an update starts).
    void setStallLimit(int milliseconds) { _stallLimitMs = milliseconds; }

    bool isRunning() const { return _running; }
    QString statusText() const { return _status; }
    // What the last update changed; shown once the catalogue is replaced.
    UpdateSummaryView* summaryView() const { return _summary; }

private:
    void _startInstantUpdate();
    // The whole body is read: its number of rows, before anything is written.
    void _onParsed(qint64 rows);
    // The answer is parsed and counted: written at once, asked about first, or refused.
    void _onPrepared(const DbResult<cataloguesync::PreparedPtr>& prepared);
    void _askBeforeWriting(const cataloguesync::PreparedPtr& prepared);
    void _write(const cataloguesync::PreparedPtr& prepared);
    void _onWritten(const DbResult<cataloguesync::SyncResult>& result);
    // "إلغاء": stops the transfer, or drops the answer not written yet.
    void _cancel();
    // Ends the run with a final status.
    void _finish(const QString& status);
    void _fail(const QString& sentence);
    void _showSummary(const cataloguesync::SyncResult& update);
    void _askUndo();
    void _onUndone(const DbResult<qint64>& result);
    // Brings the widgets in line with the state.
    void _rebuild();

    std::function<void()> _onCompleted;
    int _stallLimitMs;
    bool _running = false;
    bool _writing = false; // the write is queued: it runs to its commit or rollback
    // Each run gets a number; what a cancelled run still answers is dropped.
    int _run = 0;
    QString _status;
    QFuture<ServiceAnswer> _download;
    // What undoes the last update, while there is one to undo (kept in the preferences).
    std::optional<appsettings::UpdateUndo> _undo;
    QString _dateBeforeUpdate;

    QLabel* _statusLabel = nullptr;
    Spinner* _spinner = nullptr;
    QPushButton* _startButton = nullptr;
    QPushButton* _cancelButton = nullptr;
    QPushButton* _undoButton = nullptr;
    QWidget* _card = nullptr;
    UpdateSummaryView* _summary = nullptr;
};

} // namespace vantel
