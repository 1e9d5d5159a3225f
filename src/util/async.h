#pragma once
// Delivers a QFuture's result to a callback on the thread of `context`, and only while `context`
// lives: the watcher is parented to it, so a page that is gone never receives a late answer.
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <utility>

namespace vantel {

template <typename T, typename Callback>
void onReady(const QFuture<T>& future, QObject* context, Callback&& callback)
{
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, cb = std::forward<Callback>(callback)]() mutable {
                         watcher->deleteLater();
                         if (watcher->future().isCanceled() || watcher->future().resultCount() == 0)
                             return;
                         cb(watcher->future().result());
                     });
    watcher->setFuture(future);
}

template <typename Callback>
void onReady(const QFuture<void>& future, QObject* context, Callback&& callback)
{
    auto* watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, cb = std::forward<Callback>(callback)]() mutable {
                         watcher->deleteLater();
                         cb();
                     });
    watcher->setFuture(future);
}

} // namespace vantel
