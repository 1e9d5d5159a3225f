#pragma once
// The parsed rows of a catalogue on their way to the database thread, in order: the parse pushes
// batches, the writer takes them, waiting for the next one, until the source ends well or badly.
// On a shared database the batches taken are also kept, since a write that met another counter's
// runs again from the first row. Thread-safe; both sides hold it through a shared pointer.
#include "data/update/catalogue_batch.h"
#include "util/blocking_queue.h"

#include <QString>
#include <mutex>
#include <vector>

namespace vantel {

namespace cataloguesync {

class BatchSource
{
public:
    explicit BatchSource(bool keep);
    enum class Next { Batch, End, Failed };

    // ---- the parsing side ----
    // False once the writer has given up or the source has ended (the batch is dropped).
    bool push(BatchPtr batch);
    // No more batches; `error` empty when the body was good. Once ended, a source stays so.
    void end(const QString& error);

    // ---- the writing side ----
    // The next batch, waiting for it; End or Failed after the last one.
    Next next(BatchPtr* batch);
    // The kept batches are taken again from the first (a write that runs again).
    void rewind();
    // The writer gives up: what is waiting is dropped, and push() answers false from now on.
    void abandon();
    QString error() const;

private:
    const bool _keep;
    vantel::BlockingQueue<BatchPtr> _pending;
    mutable std::mutex _mutex;
    std::vector<BatchPtr> _kept;
    size_t _replay = 0;
    bool _ended = false;
    QString _error;
};

} // namespace cataloguesync

} // namespace vantel
