// The full-catalogue request on a worker thread.
#include "services/catalogue_download.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QTimer>

namespace vantel {

namespace cataloguesync {

namespace {

// Downloads still running; stopped before the application object goes away, so no worker thread
// outlives the event-loop machinery it uses. Touched on the UI thread only.
QList<QPointer<QThread>>& runningDownloads()
{
    static QList<QPointer<QThread>> threads;
    return threads;
}

void stopRunningDownloads()
{
    for (const QPointer<QThread>& thread : std::exchange(runningDownloads(), {})) {
        if (thread) {
            thread->quit();
            thread->wait();
        }
    }
}

// What gave the transfer up, when something did: the silence limit or the caller.
struct Stop
{
    bool stalled = false;
    bool cancelled = false;
};

ServiceAnswer answerOf(QNetworkReply* reply, const Stop& stop, int stallLimitMs)
{
    ServiceAnswer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A failure below HTTP after the status line (the connection dropped part-way through the
    // body) leaves a cut-off catalogue: no answer either.
    const QNetworkReply::NetworkError error = reply->error();
    const bool transportFailure = (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
                                  error == QNetworkReply::ProtocolFailure;
    if (status.isValid() && !transportFailure) {
        answer.status = status.toInt();
        answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        answer.body = reply->readAll();
    } else {
        answer.error = reply->errorString();
        answer.failure = priceservice::failureOf(error);
        if (stop.stalled) {
            answer.failure = ServiceAnswer::Failure::Stalled;
            answer.error = QStringLiteral("nothing received for %1 ms (%2)").arg(stallLimitMs).arg(answer.error);
        } else if (stop.cancelled) {
            answer.failure = ServiceAnswer::Failure::Cancelled;
        }
        if (answer.error.isEmpty())
            answer.error = QStringLiteral("no answer");
    }
    return answer;
}

} // namespace

QFuture<ServiceAnswer> fetchCatalogue() { return fetchCatalogue(nullptr, priceservice::catalogueStallLimitMs); }

QFuture<ServiceAnswer> fetchCatalogue(std::shared_ptr<BodyStream> body, int stallLimitMs)
{
    static const bool cleanupRegistered = [] {
        qAddPostRoutine(stopRunningDownloads);
        return true;
    }();
    Q_UNUSED(cleanupRegistered);

    auto promise = std::make_shared<QPromise<ServiceAnswer>>();
    QFuture<ServiceAnswer> future = promise->future();
    promise->start();

    const QUrl url = priceservice::instantSyncUrl();
    const QByteArray form = priceservice::formBody(QStringLiteral("fetch_all_drugs"), QStringLiteral("1"));

    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("catalogue download"));
    auto* worker = new QObject;
    worker->moveToThread(thread);
    if (body) {
        // However the thread ends, the reader of the body is not left waiting.
        QObject::connect(worker, &QObject::destroyed, [body] { body->fail(QStringLiteral("download stopped")); });
    }
    QObject::connect(thread, &QThread::started, worker, [promise, future, worker, url, form, body, stallLimitMs] {
        auto* network = new QNetworkAccessManager(worker);
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
        request.setTransferTimeout(0);
        QNetworkReply* reply = network->post(request, form);

        auto stop = std::make_shared<Stop>();
        // Cancelling the future (the page went away, or the user cancelled) aborts the transfer.
        auto* cancelWatch = new QFutureWatcher<ServiceAnswer>(worker);
        QObject::connect(cancelWatch, &QFutureWatcherBase::canceled, reply, [reply, stop] {
            stop->cancelled = true;
            reply->abort();
        });
        cancelWatch->setFuture(future);

        // Silence, not slowness, gives the transfer up: every sign of life starts the wait again.
        // (The request's own transfer timeout would do the same, but could not be told apart from
        // other aborts.)
        if (stallLimitMs > 0) {
            auto* silence = new QTimer(reply);
            silence->setSingleShot(true);
            silence->setInterval(stallLimitMs);
            QObject::connect(silence, &QTimer::timeout, reply, [reply, stop] {
                if (reply->isFinished())
                    return;
                stop->stalled = true;
                reply->abort();
            });
            const auto heard = [silence] { silence->start(); };
            QObject::connect(reply, &QNetworkReply::metaDataChanged, silence, heard);
            QObject::connect(reply, &QNetworkReply::readyRead, silence, heard);
            QObject::connect(reply, &QNetworkReply::downloadProgress, silence, heard);
            QObject::connect(reply, &QNetworkReply::uploadProgress, silence, heard);
            QObject::connect(reply, &QNetworkReply::finished, silence, &QTimer::stop);
            silence->start();
        }

        if (body) {
            // Only a catalogue answer (status 200) goes to the reader, piece by piece as it comes.
            QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body] {
                if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                    return;
                body->setContentType(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
                body->append(reply->readAll());
            });
        }
        QObject::connect(reply, &QNetworkReply::finished, worker, [promise, reply, body, stop, stallLimitMs] {
            reply->deleteLater();
            ServiceAnswer answer = answerOf(reply, *stop, stallLimitMs);
            if (body && answer.error.isEmpty() && answer.status == 200) {
                body->setContentType(answer.contentType);
                body->append(std::exchange(answer.body, {}));
            }
            if (!promise->isCanceled())
                promise->addResult(answer);
            promise->finish();
            // After the answer: whoever reads the body's end finds the request's outcome set.
            if (body) {
                if (answer.error.isEmpty() && answer.status == 200)
                    body->finish();
                else
                    body->fail(answer.error.isEmpty() ? QStringLiteral("status %1").arg(answer.status) : answer.error);
            }
            QThread::currentThread()->quit();
        });
    });
    // The worker (with its network manager) goes with the thread; the thread object after it.
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    runningDownloads().removeAll(nullptr);
    runningDownloads().append(thread);
    thread->start();
    return future;
}

} // namespace cataloguesync

} // namespace vantel
