#include "data/update/batch_source.h"

namespace cataloguesync {

BatchSource::BatchSource(bool keep)
    : _keep(keep)
{
}

bool BatchSource::push(BatchPtr batch)
{
    {
        const std::lock_guard lock(_mutex);
        if (_abandoned)
            return false;
        _pending.push_back(std::move(batch));
    }
    _changed.notify_one();
    return true;
}

void BatchSource::end(const QString& error)
{
    {
        const std::lock_guard lock(_mutex);
        if (_ended)
            return;
        _ended = true;
        _error = error;
    }
    _changed.notify_one();
}

BatchSource::Next BatchSource::next(BatchPtr* batch)
{
    std::unique_lock lock(_mutex);
    if (_replay < _kept.size()) {
        *batch = _kept[_replay++];
        return Next::Batch;
    }
    _changed.wait(lock, [this] { return !_pending.empty() || _ended; });
    if (!_pending.empty()) {
        *batch = std::move(_pending.front());
        _pending.pop_front();
        if (_keep) {
            _kept.push_back(*batch);
            _replay = _kept.size();
        }
        return Next::Batch;
    }
    return _error.isEmpty() ? Next::End : Next::Failed;
}

void BatchSource::rewind()
{
    const std::lock_guard lock(_mutex);
    _replay = 0;
}

void BatchSource::abandon()
{
    const std::lock_guard lock(_mutex);
    _abandoned = true;
    _pending.clear();
    _kept.clear();
}

QString BatchSource::error() const
{
    const std::lock_guard lock(_mutex);
    return _error;
}

} // namespace cataloguesync
