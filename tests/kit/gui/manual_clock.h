#pragma once
// A clock that moves only when the test says so: what falls due runs inside advance(), in order.
//
//     auto clock = std::make_shared<ManualClock>();
//     NotificationBar::setClock(clock);   // bars stay up until the test moves the clock on
//     clock->advance(2000);
#include "ui/parts/clock.h"

#include <QPointer>
#include <vector>

using namespace vantel;

class ManualClock : public ui::Clock
{
public:
    void callAfter(int milliseconds, QObject* context, std::function<void()> due) override;
    // Moves the time on by `milliseconds`, running what falls due by then.
    void advance(int milliseconds);

private:
    struct Pending
    {
        qint64 at = 0;
        quint64 order = 0;
        QPointer<QObject> context;
        std::function<void()> due;
    };
    qint64 _now = 0;
    quint64 _made = 0;
    std::vector<Pending> _pending;
};
