#pragma once
// An answer's body as it arrives: the download thread appends its pieces, one reader (the
// catalogue parser) takes them in order, waiting for the next one, and learns at the end whether
// the body came whole. Thread-safe; both sides hold it through a shared pointer.
#include "util/blocking_queue.h"

#include <QByteArray>
#include <QString>
#include <mutex>

namespace vantel {

class BodyStream
{
public:
    // ---- the writing side ----
    // The answer's Content-Type, set before the first piece.
    void setContentType(const QByteArray& contentType);
    void append(QByteArray piece);
    // The body came whole.
    void finish();
    // The body will not come whole (cut off, refused, abandoned); `reason` in English, for the log.
    // Once ended, a stream stays as it ended.
    void fail(const QString& reason);

    // ---- the reading side ----
    // The next piece, waiting for it; false once the body has ended and every piece was taken.
    bool next(QByteArray* piece);
    // Stops the reading: later pieces are dropped instead of kept for nobody.
    void abandon();
    // Whether the writing side has finished or failed (pieces may still wait to be read).
    bool ended() const;
    // After next() answered false:
    bool failed() const;
    QString failure() const;
    // Whether every byte appended was well-formed UTF-8 (a sequence cut at the end counts as not).
    bool wellFormedUtf8() const;
    QByteArray contentType() const;

private:
    void _check(const QByteArray& piece);

    // The pieces waiting for the reader; the rest is the writing side's account, under _mutex.
    vantel::BlockingQueue<QByteArray> _pieces;
    mutable std::mutex _mutex;
    QByteArray _contentType;
    QString _failure;
    bool _ended = false;
    bool _failed = false;
    // UTF-8 check across pieces: continuation bytes still due, and the allowed range of the next one.
    int _due = 0;
    unsigned char _low = 0x80;
    unsigned char _high = 0xBF;
    bool _wellFormed = true;
};

} // namespace vantel
