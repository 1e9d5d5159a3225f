#pragma once
// Items handed from producing threads to one consuming thread, in order. pop() waits for the next
// item; close() is the producers' end (what is queued is still taken); cancel() is the consumer
// giving up: what is queued and whatever comes later is dropped, and pop() answers false once the
// producers have closed, so a consumer may still wait for their end. With a capacity, push()
// waits while the queue is full. Thread-safe.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <limits>
#include <mutex>
#include <utility>

namespace vantel {

template <typename T>
class BlockingQueue
{
public:
    static constexpr size_t unbounded = std::numeric_limits<size_t>::max();

    explicit BlockingQueue(size_t capacity = unbounded)
        : _capacity(capacity > 0 ? capacity : 1)
    {
    }
    BlockingQueue(const BlockingQueue&) = delete;
    BlockingQueue& operator=(const BlockingQueue&) = delete;

    // ---- the producing side ----
    // Queues `item`, waiting while the queue is full; false (the item dropped) once closed or
    // cancelled.
    bool push(T item)
    {
        {
            std::unique_lock lock(_mutex);
            _space.wait(lock, [this] { return _items.size() < _capacity || _closed || _cancelled; });
            if (_closed || _cancelled)
                return false;
            _items.push_back(std::move(item));
        }
        _arrived.notify_one();
        return true;
    }
    // No more items. Once closed, a queue stays so.
    void close()
    {
        {
            const std::lock_guard lock(_mutex);
            _closed = true;
        }
        _arrived.notify_all();
        _space.notify_all();
    }

    // ---- the consuming side ----
    // The next item, waiting for it; false once closed and every item was taken.
    bool pop(T* item)
    {
        {
            std::unique_lock lock(_mutex);
            _arrived.wait(lock, [this] { return !_items.empty() || _closed; });
            if (_items.empty())
                return false;
            *item = std::move(_items.front());
            _items.pop_front();
        }
        _space.notify_one();
        return true;
    }
    // Drops what is queued, and from now on every item pushed.
    void cancel()
    {
        {
            const std::lock_guard lock(_mutex);
            _cancelled = true;
            _items.clear();
        }
        _space.notify_all();
    }

    bool closed() const
    {
        const std::lock_guard lock(_mutex);
        return _closed;
    }
    bool cancelled() const
    {
        const std::lock_guard lock(_mutex);
        return _cancelled;
    }

private:
    const size_t _capacity;
    mutable std::mutex _mutex;
    std::condition_variable _arrived;
    std::condition_variable _space;
    std::deque<T> _items;
    bool _closed = false;
    bool _cancelled = false;
};

} // namespace vantel
