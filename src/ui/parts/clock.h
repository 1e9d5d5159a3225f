#pragma once
// What measures how long a notice stays up. The system's is Qt's timers; a test gives one it moves
// on by hand, so that nothing it checks depends on how fast the machine runs.
#include <QObject>
#include <functional>
#include <memory>

namespace vantel {

namespace ui {

class Clock
{
public:
    virtual ~Clock() = default;
    // Calls `due` once, `milliseconds` from now, on `context`'s thread; never when `context` is
    // gone by then.
    virtual void callAfter(int milliseconds, QObject* context, std::function<void()> due) = 0;

    // Qt's timers.
    static std::shared_ptr<Clock> system();
};

} // namespace ui

} // namespace vantel
