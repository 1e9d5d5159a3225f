#pragma once
// Numbers the requests of one kind so that only the answer to the newest is taken: a search for
// a text the user has already typed past, or a page load overtaken by another, is dropped.
#include <QtGlobal>

namespace vantel {

class LatestRequest
{
public:
    // Starts a request; its answer is wanted while isCurrent(ticket) holds.
    quint64 next() { return ++_current; }
    bool isCurrent(quint64 ticket) const { return ticket == _current; }
    // Drops every answer in flight without starting a request.
    void invalidate() { ++_current; }

private:
    quint64 _current = 0;
};

} // namespace vantel
