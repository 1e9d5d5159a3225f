// The quick search state on its own, with searches answered by hand: only the answer to the newest
// text is taken, whatever order the answers come in; a clear drops what is under way; each field
// reports its own changes.
#include "pages/search/quick_search_state.h"

#include <QPromise>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <memory>

using namespace vantel;

namespace {

// Only the name is set, since it is all these tests compare.
MedicineModel medicine(const QString& name)
{
    MedicineModel m;
    m.name = name;
    return m;
}

// Keeps the order of the records; one without a name becomes an empty string instead of being
// skipped, so the count still shows.
QStringList names(const QList<MedicineModel>& records)
{
    QStringList out;
    for (const MedicineModel& m : records)
        out.append(m.name.value_or(QString()));
    return out;
}

// Searches that wait until the test answers them, by text.
class ManualSearches
{
public:
    // The returned function captures `this`, so this object must outlive the state that calls it.
    // The tests declare it before the state, which destroys it after.
    QuickSearchState::Search search()
    {
        return [this](const QString& text, bool otherLayout) {
            auto promise = std::make_shared<QPromise<DbResult<QuickSearchAnswer>>>();
            lastOtherLayout = otherLayout;
            // Started but not finished, the promise leaves its future running, and the state has
            // to wait until the test answers.
            promise->start();
            // One search waits per text: asking again for a text still unanswered would replace
            // its promise. The tests answer a text before they search for it again.
            _pending[text] = promise;
            ++asked;
            return promise->future();
        };
    }
    // Answers the search for `text` with one record named "<text> result"; false when no search
    // for it waits.
    [[nodiscard]] bool answer(const QString& text)
    {
        // A miss means that the state never asked for this text or that it was already answered;
        // the caller's QVERIFY then fails.
        const auto it = _pending.find(text);
        if (it == _pending.end())
            return false;
        // The first braces hold the single record and the second leave the reading empty, as for a
        // text that matched as typed.
        it->second->addResult(DbResult<QuickSearchAnswer>::of({{medicine(text + QStringLiteral(" result"))}, {}}));
        it->second->finish();
        // The future keeps the result after the promise is gone. Erasing it makes a second answer
        // to the same search return false.
        _pending.erase(it);
        return true;
    }
    // Answers the search for `text` with `answer` as it is.
    [[nodiscard]] bool answerWith(const QString& text, const QuickSearchAnswer& answer)
    {
        return answerWith(text, DbResult<QuickSearchAnswer>::of(answer));
    }
    // Takes the whole result, so a test can pass a failure as well as an answer.
    [[nodiscard]] bool answerWith(const QString& text, const DbResult<QuickSearchAnswer>& answer)
    {
        const auto it = _pending.find(text);
        if (it == _pending.end())
            return false;
        it->second->addResult(answer);
        it->second->finish();
        _pending.erase(it);
        return true;
    }
    // Counts every call, repeated texts included, so a test can show that no search was started.
    int asked = 0;
    // The flag of the latest call: true for an ordinary `search()`, false after `searchAsTyped()`.
    bool lastOtherLayout = false;

private:
    std::map<QString, std::shared_ptr<QPromise<DbResult<QuickSearchAnswer>>>> _pending;
};

} // namespace

// The state receives its search function in the constructor, so `ManualSearches` decides when and
// in which order answers arrive, with no database. Answers reach the state through the event loop:
// a test therefore waits with QTRY for a change it expects, and runs `processEvents()` before
// claiming that nothing changed. The spies count signals, which shows both missing and needless
// ones.
class TestQuickSearchState : public QObject
{
    Q_OBJECT

private slots:
    void readingComesWithItsResultsAndTheChipSearchesAsTyped();
    void onlyTheNewestTextsAnswerIsTaken_data();
    void onlyTheNewestTextsAnswerIsTaken();
    void clearDropsAnswersUnderWay();
    void eachFieldReportsItsOwnChanges();
    void aFailedSearchKeepsItsSentence();
};

// The rows move the newest text, "pan", to the last, first and middle place among the answers.
void TestQuickSearchState::onlyTheNewestTextsAnswerIsTaken_data()
{
    QTest::addColumn<QStringList>("answerOrder");
    QTest::newRow("in order") << QStringList{"p", "pa", "pan"};
    QTest::newRow("newest first") << QStringList{"pan", "pa", "p"};
    QTest::newRow("newest in the middle") << QStringList{"pa", "pan", "p"};
}

// All three searches are under way before the first answer, so "p" and "pa" are already outdated
// when theirs come, even in the row where they come first.
void TestQuickSearchState::onlyTheNewestTextsAnswerIsTaken()
{
    QFETCH(QStringList, answerOrder);
    ManualSearches searches;
    QuickSearchState state(searches.search());
    QSignalSpy texts(&state, &QuickSearchState::textChanged);
    QSignalSpy results(&state, &QuickSearchState::resultsChanged);

    for (const QString& typed : {QStringLiteral("p"), QStringLiteral("pa"), QStringLiteral("pan")})
        state.search(typed);
    // Each keystroke starts its search at once; none is held back or merged with the next.
    QCOMPARE(searches.asked, 3);
    // The text follows the keystrokes at once; results wait for an answer.
    QCOMPARE(state.text(), QStringLiteral("pan"));
    QCOMPARE(texts.count(), 3);
    QCOMPARE(texts.last().first().toString(), QStringLiteral("pan"));
    QCOMPARE(results.count(), 0);

    for (const QString& text : answerOrder)
        QVERIFY(searches.answer(text));
    // Exactly one change for three answers: taking an outdated one, even briefly, would raise the
    // count.
    QTRY_COMPARE(results.count(), 1);
    QCOMPARE(names(state.results()), QStringList{"pan result"});
    // Older answers still in the event queue change nothing.
    QCoreApplication::processEvents();
    QCOMPARE(results.count(), 1);
    QCOMPARE(names(state.results()), QStringList{"pan result"});
}

// "am" is answered so that the clear has results to remove, and "amo" is left waiting so that it
// also has a search to drop.
void TestQuickSearchState::clearDropsAnswersUnderWay()
{
    ManualSearches searches;
    QuickSearchState state(searches.search());
    state.search(QStringLiteral("am"));
    QVERIFY(searches.answer(QStringLiteral("am")));
    QTRY_COMPARE(names(state.results()), QStringList{"am result"});
    state.search(QStringLiteral("amo"));

    QSignalSpy texts(&state, &QuickSearchState::textChanged);
    QSignalSpy results(&state, &QuickSearchState::resultsChanged);
    // Whoever hears of the cleared text already sees the cleared results.
    int resultsSeenWithText = -1;
    connect(&state, &QuickSearchState::textChanged, this, [&] { resultsSeenWithText = int(state.results().size()); });
    // The order inside `clear()` matters: the results must be empty before `textChanged` goes out,
    // or a listener would pair the empty text with the old record.
    state.clear();
    QCOMPARE(state.text(), QString());
    QCOMPARE(texts.count(), 1);
    QCOMPARE(texts.first().first().toString(), QString());
    QCOMPARE(resultsSeenWithText, 0);
    QCOMPARE(results.count(), 1);
    QVERIFY(state.results().isEmpty());

    // The promise still waits here although the state has moved on, so this answer really is
    // delivered and must be ignored.
    QVERIFY(searches.answer(QStringLiteral("amo")));
    QCoreApplication::processEvents();
    QVERIFY(state.results().isEmpty());
    QCOMPARE(results.count(), 1);

    // The next search is answered again.
    state.search(QStringLiteral("b"));
    QVERIFY(searches.answer(QStringLiteral("b")));
    QTRY_COMPARE(names(state.results()), QStringList{"b result"});
}

void TestQuickSearchState::eachFieldReportsItsOwnChanges()
{
    ManualSearches searches;
    QuickSearchState state(searches.search());
    QSignalSpy texts(&state, &QuickSearchState::textChanged);
    QSignalSpy results(&state, &QuickSearchState::resultsChanged);
    QSignalSpy counts(&state, &QuickSearchState::totalCountChanged);
    QSignalSpy messages(&state, &QuickSearchState::messageChanged);

    // Setting the same value twice must signal once, so listeners don't redraw for nothing.
    state.setTotalCount(3200);
    state.setTotalCount(3200);
    QCOMPARE(state.totalCount(), 3200);
    QCOMPARE(counts.count(), 1);
    QCOMPARE(counts.first().first().toLongLong(), 3200);

    state.setMessage("عرض", "https://a.example", "تنزيل", "https://b.example");
    state.setMessage("عرض", "https://a.example", "تنزيل", "https://b.example");
    QCOMPARE(messages.count(), 1);
    QCOMPARE(state.messageTitle(), QStringLiteral("عرض"));
    QCOMPARE(state.messageLink(), QStringLiteral("https://a.example"));
    QCOMPARE(state.secondMessageTitle(), QStringLiteral("تنزيل"));
    QCOMPARE(state.secondMessageLink(), QStringLiteral("https://b.example"));
    // The first title and link stay the same; dropping the second pair alone is enough to count as
    // a change.
    state.setMessage("عرض", "https://a.example", QString(), QString());
    QCOMPARE(messages.count(), 2);
    QCOMPARE(state.secondMessageTitle(), QString());

    // Neither setter may touch the text or the results, and the messages leave the count's signal
    // at one.
    QCOMPARE(texts.count(), 0);
    QCOMPARE(results.count(), 0);
    QCOMPARE(counts.count(), 1);
}

void TestQuickSearchState::readingComesWithItsResultsAndTheChipSearchesAsTyped()
{
    ManualSearches searches;
    QuickSearchState state(searches.search());
    QSignalSpy readings(&state, &QuickSearchState::readingChanged);
    // An empty string is a value expected later, so the start value has to be something else.
    QString readingWhenResultsCame = QStringLiteral("<none>");
    // Records the reading at the moment the results change. It must already be in place then, or a
    // listener would show the new results with the old chip.
    connect(&state, &QuickSearchState::resultsChanged, this, [&] { readingWhenResultsCame = state.reading(); });

    const QString typed = QStringLiteral("حشق");
    state.search(typed);
    // An ordinary search allows the other layout's reading; the search function is told so by the
    // flag.
    QVERIFY(searches.lastOtherLayout);
    // The answer carries both the record and the reading that found it; the typed text itself
    // stays untouched.
    QVERIFY(searches.answerWith(typed, QuickSearchAnswer{{medicine(QStringLiteral("Paracetamol"))}, "par"}));
    QTRY_COMPARE(names(state.results()), QStringList{"Paracetamol"});
    QCOMPARE(state.reading(), QStringLiteral("par"));
    QCOMPARE(readingWhenResultsCame, QStringLiteral("par"));
    QCOMPARE(readings.count(), 1);

    // The chip: the same text again, as typed.
    state.searchAsTyped();
    // The text is the same, so only the flag tells this second search from the first.
    QCOMPARE(searches.asked, 2);
    QVERIFY(!searches.lastOtherLayout);
    QCOMPARE(state.text(), typed);
    // An empty answer has no records and no reading, so it must take away both.
    QVERIFY(searches.answerWith(typed, QuickSearchAnswer{}));
    QTRY_VERIFY(state.results().isEmpty());
    QCOMPARE(state.reading(), QString());
    QCOMPARE(readingWhenResultsCame, QString());
    QCOMPARE(readings.count(), 2);
    // Without a reading there is nothing to return to.
    state.searchAsTyped();
    QCOMPARE(searches.asked, 2);

    // A clear drops the reading with the results.
    state.search(typed);
    QVERIFY(searches.answerWith(typed, QuickSearchAnswer{{medicine(QStringLiteral("Paracetamol"))}, "par"}));
    QTRY_COMPARE(state.reading(), QStringLiteral("par"));
    state.clear();
    QCOMPARE(state.reading(), QString());
    // The reading went from empty to "par", to empty, to "par" and to empty again: four changes.
    // The call without a reading added none.
    QCOMPARE(readings.count(), 4);
}

// A failed search counts as the answer to its text: it signals `resultsChanged`, leaves no results
// and keeps the sentence in `failure()`.
void TestQuickSearchState::aFailedSearchKeepsItsSentence()
{
    ManualSearches searches;
    QuickSearchState state(searches.search());
    QSignalSpy results(&state, &QuickSearchState::resultsChanged);
    const QString sentence = QStringLiteral("قاعدة البيانات مشغولة");
    state.search(QStringLiteral("pan"));
    QVERIFY(searches.answer(QStringLiteral("pan")));
    QTRY_COMPARE(results.count(), 1);

    // The failure replaces the results shown before: they belong to another text.
    state.search(QStringLiteral("pana"));
    QVERIFY(searches.answerWith(QStringLiteral("pana"), DbResult<QuickSearchAnswer>::fail(sentence)));
    // The failure raises the same signal as an answer, so a listener to the results hears of it
    // without a second connection.
    QTRY_COMPARE(results.count(), 2);
    QVERIFY(state.results().isEmpty());
    QCOMPARE(state.failure(), sentence);

    // The next answer takes it away, and so does a clear.
    state.search(QStringLiteral("pan"));
    QVERIFY(searches.answer(QStringLiteral("pan")));
    QTRY_COMPARE(results.count(), 3);
    QCOMPARE(state.failure(), QString());
    // Failed again so that `clear()` has a sentence to remove; the answer before it had already
    // emptied `failure()`.
    state.search(QStringLiteral("pana"));
    QVERIFY(searches.answerWith(QStringLiteral("pana"), DbResult<QuickSearchAnswer>::fail(sentence)));
    QTRY_COMPARE(state.failure(), sentence);
    state.clear();
    QCOMPARE(state.failure(), QString());
}

// Nothing here uses a widget, so a QCoreApplication is enough; it still provides the event loop
// that the answers need.
QTEST_GUILESS_MAIN(TestQuickSearchState)
#include "tst_quick_search_state.moc"
