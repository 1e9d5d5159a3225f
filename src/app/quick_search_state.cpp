/*
 * Runs a catalogue query for each text handed to it and publishes the answer through signals,
 * keeping only the answer to the latest request. A search takes a ticket, starts the query, stores
 * the text and accepts results only while that ticket is current. The count and message setters
 * signal only when a value differs.
 */
#include "app/quick_search_state.h"

#include "data/database_helper.h"
#include "util/async.h"

QuickSearchState::QuickSearchState(QObject* parent)
    : QuickSearchState([](const QString& text) { return DatabaseHelper::instance().searchMedicines(text); }, parent)
{
}

QuickSearchState::QuickSearchState(Search search, QObject* parent)
    : QObject(parent)
    , _search(std::move(search))
{
}

void QuickSearchState::search(const QString& text)
{
    const quint64 ticket = _requests.next();
    // Asked before anything shows the new text, so the database thread works meanwhile.
    QFuture<QList<MedicineModel>> answer = _search(text);
    // Until the answer arrives, _results still holds the matches of the previous text.
    _setText(text);
    vantel::onReady(std::move(answer), this, [this, ticket](const QList<MedicineModel>& results) {
        // If "a" is answered after "ab" was asked, its ticket is outdated and its list is dropped.
        if (!_requests.isCurrent(ticket))
            return;
        _results = results;
        emit resultsChanged();
    });
}

void QuickSearchState::clear()
{
    // Otherwise an answer still under way would refill the emptied list.
    _requests.invalidate();
    // Both fields first, so that whoever hears of one already sees the other cleared.
    const bool hadText = !_text.isEmpty();
    _text.clear();
    _results.clear();
    if (hadText)
        emit textChanged(_text);
    // Sent even if the list was already empty, unlike textChanged.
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
    // Searching the same text again still runs a new query; only this signal is skipped.
    if (text == _text)
        return;
    _text = text;
    emit textChanged(text);
}
