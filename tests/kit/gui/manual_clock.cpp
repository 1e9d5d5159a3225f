/*
 * Holds callbacks until advance() moves the time to them, then runs them earliest first, and in
 * the order they were added when two are due together.
 */
#include "manual_clock.h"

#include <algorithm>

using namespace vantel;

void ManualClock::callAfter(int milliseconds, QObject* context, std::function<void()> due)
{
    _pending.push_back({_now + std::max(0, milliseconds), _made++, context, std::move(due)});
}

void ManualClock::advance(int milliseconds)
{
    const qint64 until = _now + milliseconds;
    for (;;) {
        // The earliest due by then; what it adds may fall due within the same advance.
        auto next = _pending.end();
        for (auto it = _pending.begin(); it != _pending.end(); ++it) {
            if (it->at <= until &&
                (next == _pending.end() || it->at < next->at || (it->at == next->at && it->order < next->order)))
                next = it;
        }
        if (next == _pending.end())
            break;
        // Taken out of the list before it runs: due() may call callAfter(), and a growing vector
        // would invalidate `next`.
        Pending pending = std::move(*next);
        _pending.erase(next);
        _now = pending.at;
        if (pending.context)
            pending.due();
    }
    _now = until;
}
