/*
 * Passes body pieces from a writer to a reader through a queue, while checking the bytes as UTF-8
 * and recording how the body ended. The writer calls append() repeatedly, then finish() or fail();
 * the first of these two settles the outcome. The reader loops on next() until it answers false,
 * then asks for the outcome.
 */
#include "util/body_stream.h"

namespace vantel {

void BodyStream::setContentType(const QByteArray& contentType)
{
    const std::lock_guard lock(_mutex);
    _contentType = contentType;
}

void BodyStream::append(QByteArray piece)
{
    if (piece.isEmpty())
        return;
    const std::lock_guard lock(_mutex);
    if (_ended)
        return;
    _check(piece);                  // also when abandoned: the answer is judged on all its bytes
    // Pushing under _mutex works because _pieces has no capacity limit; a bounded queue could wait
    // here with the lock held and block the getters.
    _pieces.push(std::move(piece)); // dropped when abandoned
}

void BodyStream::finish()
{
    const std::lock_guard lock(_mutex);
    if (_ended)
        return;
    _ended = true;
    if (_due > 0)
        _wellFormed = false;
    // Closed only after the outcome is recorded, so a reader released by next() finds it settled.
    _pieces.close();
}

void BodyStream::fail(const QString& reason)
{
    const std::lock_guard lock(_mutex);
    if (_ended)
        return;
    _ended = true;
    _failed = true;
    _failure = reason;
    _pieces.close();
}

// Takes no _mutex: a reader waiting here while holding it would keep append() from ever
// delivering.
bool BodyStream::next(QByteArray* piece) { return _pieces.pop(piece); }

void BodyStream::abandon() { _pieces.cancel(); }

bool BodyStream::ended() const
{
    const std::lock_guard lock(_mutex);
    return _ended;
}

bool BodyStream::failed() const
{
    const std::lock_guard lock(_mutex);
    return _failed;
}

QString BodyStream::failure() const
{
    const std::lock_guard lock(_mutex);
    return _failure;
}

bool BodyStream::wellFormedUtf8() const
{
    const std::lock_guard lock(_mutex);
    return _wellFormed;
}

QByteArray BodyStream::contentType() const
{
    const std::lock_guard lock(_mutex);
    return _contentType;
}

void BodyStream::_check(const QByteArray& piece)
{
    // Strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF), carried across
    // pieces, so a character split between two pieces is judged whole.
    if (!_wellFormed)
        return;
    // The caller holds _mutex. For E2 82 | AC the first piece leaves _due at 1, and AC in the next
    // one completes the character.
    const auto* p = reinterpret_cast<const unsigned char*>(piece.constData());
    const auto* const end = p + piece.size();
    while (p < end) {
        const unsigned char b = *p++;
        if (_due > 0) {
            if (b < _low || b > _high) {
                _wellFormed = false;
                return;
            }
            --_due;
            // Only the byte right after the lead can have a narrowed range.
            _low = 0x80;
            _high = 0xBF;
            continue;
        }
        if (b < 0x80)
            continue;
        if (b >= 0xC2 && b <= 0xDF) {
            _due = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            _due = 2;
            if (b == 0xE0)
                _low = 0xA0;
            else if (b == 0xED)
                _high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            _due = 3;
            if (b == 0xF0)
                _low = 0x90;
            else if (b == 0xF4)
                _high = 0x8F;
        } else {
            _wellFormed = false;
            return;
        }
    }
}

} // namespace vantel
