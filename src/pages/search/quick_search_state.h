#pragma once
// What the quick search page shows, kept apart from its widgets so that it outlives page switches:
// the search text and its results (or the sentence of the search's failure), the catalogue count
// and the price service's message. One signal per field. An answer for a text that is no longer
// asked for is dropped here.
#include "data/catalogue/medicine_model.h"
#include "data/db/db_result.h"
#include "data/search/quick_search_answer.h"
#include "util/latest_request.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

namespace vantel {

class QuickSearchState : public QObject
{
    Q_OBJECT
public:
    // Where a search goes; the catalogue's quickSearch unless another is handed in. `otherLayout`:
    // when the text finds nothing, its reading on the other keyboard layout may answer.
    using Search = std::function<QFuture<DbResult<QuickSearchAnswer>>(const QString& text, bool otherLayout)>;

    explicit QuickSearchState(QObject* parent = nullptr);
    explicit QuickSearchState(Search search, QObject* parent = nullptr);

    const QString& text() const { return _text; }
    const QList<MedicineModel>& results() const { return _results; }
    // Why the last search found nothing when it failed (Arabic); empty when it answered.
    const QString& failure() const { return _failure; }
    qint64 totalCount() const { return _totalCount; }
    // The other keyboard layout's reading of the text when that is what found the results (the
    // text as typed found nothing); empty otherwise.
    const QString& reading() const { return _reading; }
    // The service's message: up to two titles, each with the link its button opens.
    const QString& messageTitle() const { return _messageTitle; }
    const QString& messageLink() const { return _messageLink; }
    const QString& secondMessageTitle() const { return _secondMessageTitle; }
    const QString& secondMessageLink() const { return _secondMessageLink; }

    // The text is taken at once; its results replace the shown ones when the answer comes, unless
    // another search or a clear came first.
    void search(const QString& text);
    // The same text searched as typed, without the other layout's reading (the reading's chip).
    void searchAsTyped();
    // Empties the text and the results; answers still under way belong to a text that is gone.
    void clear();
    void setTotalCount(qint64 count);
    void setMessage(const QString& title, const QString& link, const QString& secondTitle, const QString& secondLink);

signals:
    void textChanged(const QString& text);
    // The result list was replaced (by a search's answer, a failed search or a clear), even with an
    // equal one; failure() is set before.
    void resultsChanged();
    // The reading changed; told before the results it found.
    void readingChanged();
    void totalCountChanged(qint64 count);
    void messageChanged();

private:
    void _setText(const QString& text);
    void _run(const QString& text, bool otherLayout);
    void _setReading(const QString& reading);

    Search _search;
    vantel::LatestRequest _requests;
    QString _text;
    QList<MedicineModel> _results;
    QString _failure;
    QString _reading;
    qint64 _totalCount = 0;
    QString _messageTitle;
    QString _messageLink;
    QString _secondMessageTitle;
    QString _secondMessageLink;
};

} // namespace vantel
