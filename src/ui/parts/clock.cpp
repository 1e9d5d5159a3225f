/*
 * Turns a delayed call into a single-shot Qt timer bound to a context object, and gives callers of
 * system() one shared instance, created on first use.
 */
#include "ui/parts/clock.h"

#include <QTimer>

namespace vantel {

namespace ui {

namespace {

class SystemClock : public Clock
{
public:
    void callAfter(int milliseconds, QObject* context, std::function<void()> due) override
    {
        QTimer::singleShot(milliseconds, context, std::move(due));
    }
};

} // namespace

std::shared_ptr<Clock> Clock::system()
{
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace ui

} // namespace vantel
