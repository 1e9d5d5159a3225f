/*
 * Sends each search text out and keeps the answer only if its request is still the newest. The
 * text is published at once; results, failure and reading follow together when the answer comes. A
 * clear empties all four and turns answers still under way stale, so they cannot refill the list.
 */
#include "pages/search/quick_search_state.h"

#include "data/database_helper.h"
#include "util/async.h"

namespace vantel {

QuickSearchState::QuickSearchState(QObject* parent)
    : QuickSearchState([](const QString& text,
                          bool otherLayout) { return DatabaseHelper::instance().quickSearch(text, otherLayout); },
                       parent)
{
}

QuickSearchState::QuickSearchState(Search search, QObject* parent)
    : QObject(parent)
    , _search(std::move(search))
{
}

void QuickSearchState::search(const QString& text) { _run(text, true); }

void QuickSearchState::searchAsTyped()
{
    // Does nothing unless a reading is in use. The text stays the same, so textChanged is not
    // emitted and only the results and the reading can change.
    if (!_reading.isEmpty())
        _run(_text, false);
}

void QuickSearchState::_run(const QString& text, bool otherLayout)
{
    const quint64 ticket = _requests.next();
    // Asked before anything shows the new text, so the database thread works meanwhile.
    QFuture<DbResult<QuickSearchAnswer>> answer = _search(text, otherLayout);
    _setText(text);
    vantel::onReady(std::move(answer), this, [this, ticket](const DbResult<QuickSearchAnswer>& found) {
        // Typing "pa" and then "pan" takes two tickets: the answer to "pa" finds its own outdated
        // and changes nothing, even if it arrives last.
        if (!_requests.isCurrent(ticket))
            return;
        _results = found.value.records;
        _failure = found.sentence();
        _setReading(found.value.reading);
        emit resultsChanged();
    });
}

void QuickSearchState::_setReading(const QString& reading)
{
    if (reading == _reading)
        return;
    _reading = reading;
    emit readingChanged();
}

void QuickSearchState::clear()
{
    _requests.invalidate();
    // Both fields first, so that whoever hears of one already sees the other cleared.
    const bool hadText = !_text.isEmpty();
    _text.clear();
    _results.clear();
    _failure.clear();
    _setReading({});
    if (hadText)
        emit textChanged(_text);
    // Emitted even when nothing was there to clear: the page's wait for an answer ends on this
    // signal, and the dropped answer will not send it.
    emit resultsChanged();
}

void QuickSearchState::setTotalCount(qint64 count)
{
    if (count == _totalCount)
        return;
    _totalCount = count;
    emit totalCountChanged(count);
}

void QuickSearchState::setMessage(const QString& title, const QString& link, const QString& secondTitle,
                                  const QString& secondLink)
{
    if (title == _messageTitle && link == _messageLink && secondTitle == _secondMessageTitle &&
        secondLink == _secondMessageLink)
        return;
    _messageTitle = title;
    _messageLink = link;
    _secondMessageTitle = secondTitle;
    _secondMessageLink = secondLink;
    emit messageChanged();
}

void QuickSearchState::_setText(const QString& text)
{
    if (text == _text)
        return;
    _text = text;
    emit textChanged(text);
}

} // namespace vantel
