#include "data/update/batch_source.h"

namespace vantel {

namespace cataloguesync {

BatchSource::BatchSource(bool keep)
    : _keep(keep)
{
}

bool BatchSource::push(BatchPtr batch) { return _pending.push(std::move(batch)); }

void BatchSource::end(const QString& error)
{
    const std::lock_guard lock(_mutex);
    if (_ended)
        return;
    _ended = true;
    _error = error;
    _pending.close();
}

BatchSource::Next BatchSource::next(BatchPtr* batch)
{
    {
        const std::lock_guard lock(_mutex);
        if (_replay < _kept.size()) {
            *batch = _kept[_replay++];
            return Next::Batch;
        }
    }
    if (_pending.pop(batch)) {
        if (_keep) {
            const std::lock_guard lock(_mutex);
            _kept.push_back(*batch);
            _replay = _kept.size();
        }
        return Next::Batch;
    }
    const std::lock_guard lock(_mutex);
    return _error.isEmpty() ? Next::End : Next::Failed;
}

void BatchSource::rewind()
{
    const std::lock_guard lock(_mutex);
    _replay = 0;
}

void BatchSource::abandon()
{
    _pending.cancel();
    const std::lock_guard lock(_mutex);
    _kept.clear();
}

QString BatchSource::error() const
{
    const std::lock_guard lock(_mutex);
    return _error;
}

} // namespace cataloguesync

} // namespace vantel
