#pragma once
// One-click rebuild of the main catalogue from the price service's full catalogue.
#include "data/catalogue_sync.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class Spinner;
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

private:
    void _startInstantUpdate();
    void _onAnswer(const ServiceAnswer& answer);
    void _onParsed(const cataloguesync::ParsedPtr& parsed);
    void _onWritten(const DbResult<cataloguesync::SyncResult>& result);
    // Ends the run with a final status.
    void _finish(const QString& status);
    void _fail(const QString& error);
    // Brings the widgets in line with the state.
    void _rebuild();

    std::function<void()> _onCompleted;
    bool _running = false;
    QString _status;
    QFuture<ServiceAnswer> _download;

    QLabel* _statusLabel = nullptr;
    Spinner* _spinner = nullptr;
    QPushButton* _startButton = nullptr;
};
