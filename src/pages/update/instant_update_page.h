#pragma once
// One-click rebuild of the main catalogue from the price service's full catalogue.
#include "data/update/catalogue_sync.h"

#include <QWidget>
#include <functional>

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

    bool isRunning() const { return _running; }
    QString statusText() const { return _status; }
    // What the last update changed; shown once the catalogue is replaced.
    UpdateSummaryView* summaryView() const { return _summary; }

private:
    void _startInstantUpdate();
    // The whole body is read: its number of rows, while they are still being written.
    void _onParsed(qint64 rows);
    void _onWritten(const DbResult<cataloguesync::SyncResult>& result);
    // Ends the run with a final status.
    void _finish(const QString& status);
    void _fail(const QString& error);
    void _showSummary(const cataloguesync::SyncResult& update);
    void _askUndo();
    void _onUndone(const DbResult<qint64>& result);
    // Brings the widgets in line with the state.
    void _rebuild();

    std::function<void()> _onCompleted;
    bool _running = false;
    QString _status;
    QFuture<ServiceAnswer> _download;
    cataloguesync::SyncResult _lastUpdate;
    QString _dateBeforeUpdate;

    QLabel* _statusLabel = nullptr;
    Spinner* _spinner = nullptr;
    QPushButton* _startButton = nullptr;
    QWidget* _card = nullptr;
    UpdateSummaryView* _summary = nullptr;
};

} // namespace vantel
