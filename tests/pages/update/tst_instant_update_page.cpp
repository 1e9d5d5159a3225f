// The instant update page against a local stand-in of the price service: every outcome's status,
// the catalogue kept on failure, the saved date, the green bar and the callback, leaving mid-run.
#include "data/backup/backup_files.h"
#include "data/db/statement.h"
#include "kit/core/database_gate.h"
#include "kit/core/faulty_vfs.h"
#include "kit/fake_service/fake_price_service.h"
#include "kit/gui/confirm_answer.h"
#include "kit/gui/page_fixture.h"
#include "pages/update/instant_update_page.h"
#include "pages/update/update_changes_model.h"
#include "pages/update/update_summary_view.h"
#include "services/auth_storage.h"
#include "test_profile.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/parts/notification_bar.h"
#include "ui/parts/page_stack.h"
#include "ui/parts/spinner.h"
#include "ui/theme/theme.h"
#include "util/debug_log.h"
#include "util/text/date_text.h"
#include "widget_finder.h"

#include <QDirIterator>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTableView>
#include <QTcpServer>
#include <QTest>
#include <atomic>
#include <optional>
#include <sqlite3.h>

using namespace vantel;

namespace {

const QString kReady = QStringLiteral("جاهز لبدء مزامنة وتحديث الأسعار...");
const QString kConnecting = QStringLiteral("جاري الاتصال بالسيرفر وجلب البيانات اللحظية...");
const QString kServerCode = QStringLiteral("حدث خطأ في استجابة الخادم: الكود ");
const QString kEmptyAnswer = QStringLiteral("فشل التحديث: السيرفر لم يرجع أي بيانات.");
const QString kSuccess = QStringLiteral("مبروك! تم تحديث جميع الأسعار بنجاح وإعادة بناء الجدول المحلي.");
const QString kSuccessBar = QStringLiteral("تم المزامنة الفورية لجميع الأسعار بنجاح!");
const QString kUnexpected = QStringLiteral("خطأ غير متوقع أثناء عملية المزامنة: ");
const QString kNoUpdateYet = QStringLiteral("لم يتم التحديث بعد");
const QStringList kOldNames{QStringLiteral("Old A"), QStringLiteral("Old B")};
const QByteArray kThreeDrugs =
    QStringLiteral(R"([{"name":"Zeta","arabic":"زيتا","price":25},{"name":"Alpha","units":"12"},{"name":"Mid"}])")
        .toUtf8();

// The start of an array of `count` good elements, without its end.
QByteArray manyGoodElements(int count)
{
    QByteArray body = "[";
    for (int i = 0; i < count; ++i)
        body += (i ? "," : "") + QByteArray("{\"name\":\"drug ") + QByteArray::number(i) + "\",\"price\":\"5\"}";
    return body;
}

QStringList namesIn(const QList<QVariantMap>& rows)
{
    QStringList names;
    for (const QVariantMap& row : rows)
        names << row.value(QStringLiteral("name")).toString();
    return names;
}

QStringList druglistNames() { return namesIn(testdb::query(QStringLiteral("SELECT name FROM druglist ORDER BY id"))); }

bool seedCatalogue()
{
    QList<MedicineModel> rows;
    for (const QString& name : kOldNames)
        rows << testdb::medicine(name);
    return testdb::insertMedicines(QStringLiteral("druglist"), rows).isEmpty() &&
           testdb::insertMedicines(QStringLiteral("custom_druglist"), {testdb::medicine(QStringLiteral("Mine"))})
               .isEmpty();
}

// The stored update date as written to the preferences file on disk (null when absent).
QVariant savedDate()
{
    QSettings settings;
    settings.sync();
    QFile file(settings.fileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("last_update_date=")) {
            QByteArray value = line.mid(int(qstrlen("last_update_date="))).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return QString::fromUtf8(value);
        }
    }
    return {};
}

// Armed by a test: the commit hook lets the commit through, and the next opening of the file,
// which is the reopening after the commit, fails as a file that cannot be opened does.
std::atomic<bool> g_failTheReopening{false};

int failTheReopeningAfterCommit(void*)
{
    if (g_failTheReopening.exchange(false))
        FaultyVfs::failNth(DatabaseHelper::databasePath(), FaultyVfs::Op::Open, 1);
    return 0;
}

} // namespace

class TestInstantUpdatePage : public QObject, PageFixture<InstantUpdatePage>
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The application's names: without an organisation QSettings can neither read nor write.
        QCoreApplication::setOrganizationName(QStringLiteral("Vantel"));
        QCoreApplication::setApplicationName(QStringLiteral("Vantel Desktop"));
    }

    void init()
    {
        _profile.emplace();
        QVERIFY(_profile->isValid());
        _auth.emplace();
        _service.emplace();
        QVERIFY(_service->start() != 0);
        qputenv("VANTEL_PRICE_SERVICE_URL", _service->baseUrl().toUtf8());
        QVERIFY(seedCatalogue());
        _calls = 0;
        _barAtCallback = {};

        openWindow();
        setRootPage(new InstantUpdatePage([this] {
            ++_calls;
            if (NotificationBar* bar = NotificationBar::current(_window))
                _barAtCallback = {bar->text(), bar->background(), bar->durationMs(),
                                  bool(bar->alignment() & Qt::AlignHCenter)};
        }));
        QVERIFY(showWindow());
    }

    void cleanup()
    {
        g_failTheReopening = false;
        closeWindow();
        _service.reset();
        qunsetenv("VANTEL_PRICE_SERVICE_URL");
        _profile.reset();
        _auth.reset();
    }

    void showsTheCardReadyToStart()
    {
        for (const QString& text : {QStringLiteral("التحديث الفوري والمزامنة الكلية للأسعار"),
                                    QStringLiteral("يقوم هذا الخيار بجلب آخر تحديث لقائمة وبيانات الأدوية والأسعار"
                                                   " مباشرة من السيرفر الرئيسي ومزامنتها محلياً."),
                                    kReady, QStringLiteral("ابدأ التحديث الآن")})
            QVERIFY2(testing::showsText(_window, text), qPrintable(text));
        QVERIFY(startButton()->isEnabled());
        QVERIFY(!testing::visibleChild<Spinner>(_window, QStringLiteral("syncSpinner")));
        QCOMPARE(_window->findChild<QWidget*>(QStringLiteral("syncCard"))->width(), 550);
        QCOMPARE(statusColor(), QColor(0x21, 0x21, 0x21));
    }

    void serverErrorShowsTheCodeAndKeepsEverything_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("500") << 500;
        QTest::newRow("404") << 404;
    }

    void serverErrorShowsTheCodeAndKeepsEverything()
    {
        QFETCH(int, status);
        _service->setCatalogueAnswer({status, "text/html", "<h1>oops</h1>"});
        QTest::mouseClick(startButton(), Qt::LeftButton);
        QTRY_COMPARE(_page->statusText(), kServerCode + QString::number(status));
        QVERIFY(testing::showsText(_window, kServerCode + QString::number(status)));
        expectIdleAndUnchanged();
        // The request is the form field fetch_all_drugs=1.
        QCOMPARE(_service->sent(QStringLiteral("fetch_all_drugs")), QStringList{QStringLiteral("1")});
    }

    void emptyAnswerChangesNothing()
    {
        _service->setCatalogueAnswer(jsonAnswer("[]"));
        QTest::mouseClick(startButton(), Qt::LeftButton);
        QTRY_COMPARE(_page->statusText(), kEmptyAnswer);
        expectIdleAndUnchanged();
    }

    void badAnswerIsAnUnexpectedError_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("<html>maintenance</html>");
        QTest::newRow("object") << QByteArray(R"({"drugs":[]})");
        QTest::newRow("element not an object") << QByteArray(R"([{"name":"a"},7])");
        // The rows are being written by then: the write is rolled back.
        QTest::newRow("malformed after many good rows") << manyGoodElements(6000) + ",{\"name\":}]";
        QTest::newRow("not an object after many good rows") << manyGoodElements(6000) + ",[]]";
        QTest::newRow("body ends inside an element") << manyGoodElements(6000) + ",{\"name\":\"dr";
    }

    void badAnswerIsAnUnexpectedError()
    {
        QFETCH(QByteArray, body);
        _service->setCatalogueAnswer(jsonAnswer(body));
        QTest::mouseClick(startButton(), Qt::LeftButton);
        QTRY_VERIFY(!_page->isRunning());
        QVERIFY2(_page->statusText().startsWith(kUnexpected), qPrintable(_page->statusText()));
        QVERIFY(_page->statusText().size() > kUnexpected.size());
        expectIdleAndUnchanged();
    }

    // Bytes that are no UTF-8 in an answer that says it is UTF-8 would become replacement
    // characters in the names: the answer is refused like the catalogue file's import refuses one.
    void illFormedUtf8IsRefused_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        const QByteArray broken = "[{\"name\":\"Pana\xff"
                                  "dol\"},{\"name\":\"Brufen\"}]";
        QTest::newRow("application/json") << QByteArray("application/json") << broken;
        QTest::newRow("charset named") << QByteArray("application/json; charset=utf-8") << broken;
        QTest::newRow("truncated sequence in Arabic")
            << QByteArray("text/plain; charset=UTF-8") << QStringLiteral(R"([{"name":"دواء"}])").toUtf8().remove(11, 1);
    }

    void illFormedUtf8IsRefused()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        _service->setCatalogueAnswer({200, contentType, body});
        QTest::mouseClick(startButton(), Qt::LeftButton);
        QTRY_VERIFY(!_page->isRunning());
        QCOMPARE(_page->statusText(),
                 kUnexpected + QStringLiteral("رد الخادم ليس نصاً بترميز UTF-8، ولم يُغيَّر دليل الأدوية."));
        QVERIFY(testing::showsText(_window, _page->statusText()));
        expectIdleAndUnchanged();
    }

    // The new catalogue is committed and then the connection cannot be opened again: the rebuild
    // happened, so it is a success with its date; the next use of the database opens the file.
    void committedRebuildWhoseReopeningFailsIsASuccess()
    {
        _service->setCatalogueAnswer(jsonAnswer(kThreeDrugs));
        const int openings = _profile->openings();
        QVERIFY(openings > 0); // the connection that commits is open already
        g_failTheReopening = true;
        QCOMPARE(DatabaseHelper::instance()
                     .withDatabase<bool>([](sqlite3* db) {
                         sqlite3_commit_hook(db, failTheReopeningAfterCommit, nullptr);
                         return DbResult<bool>::of(true);
                     })
                     .result()
                     .sentence(),
                 QString());
        debuglog::startCapture();

        QTest::mouseClick(startButton(), Qt::LeftButton);
        QVERIFY(answerConfirmDialog(ConfirmDialog::Answer::Yes));
        QTRY_COMPARE(_page->statusText(), kSuccess);
        const QStringList log = debuglog::take();
        QVERIFY(!g_failTheReopening); // the fault was armed
        QVERIFY(FaultyVfs::clear());  // and hit
        QVERIFY2(!log.filter(QStringLiteral("reopening the database failed")).isEmpty(),
                 qPrintable(log.join(QLatin1Char('\n'))));
        QCOMPARE(_profile->openings(), openings); // not open now
        QVERIFY(savedDate().isValid());
        QCOMPARE(AuthStorage::instance().lastUpdateDate(), savedDate().toString());
        QVERIFY(_page->summaryView()->isVisible());

        // The next use opens the file again and finds the new catalogue.
        QCOMPARE(druglistNames(), (QStringList{"Zeta", "Alpha", "Mid"}));
        QCOMPARE(_profile->openings(), openings + 1);
    }

    // The connection drops part-way through the body, after thousands of rows were written: the
    // transfer's error is shown.
    void bodyCutOffIsAnUnexpectedError()
    {
        const QByteArray part = manyGoodElements(6000) + ",{\"name\":\"dr";
        _service->setCatalogueAnswer(
            FakeAnswer::rawBytes(FakeAnswer::httpBytes("200 OK", "application/json", part, part.size() + 5000)));
        QTest::mouseClick(startButton(), Qt::LeftButton);
        QTRY_VERIFY(!_page->isRunning());
        // Qt's words for it ("Connection closed"), not the parse's, which only saw the body end.
        QVERIFY2(_page->statusText().startsWith(kUnexpected), qPrintable(_page->statusText()));
        QVERIFY2(!_page->statusText().contains(QStringLiteral("JSON")), qPrintable(_page->statusText()));
        QVERIFY(_page->statusText().size() > kUnexpected.size());
        expectIdleAndUnchanged();
    }

    // An answer that comes a few bytes at a time is the same catalogue.
    void answerInSmallPiecesIsTheSameCatalogue()
    {
        FakeAnswer answer = jsonAnswer(kThreeDrugs);
        answer.trickleBytes = 5;
        _service->setCatalogueAnswer(answer);
        QTest::mouseClick(startButton(), Qt::LeftButton);
        QVERIFY(answerConfirmDialog(ConfirmDialog::Answer::Yes));
        QTRY_COMPARE(_page->statusText(), kSuccess);
        QCOMPARE(druglistNames(), (QStringList{"Zeta", "Alpha", "Mid"}));
        QCOMPARE(testdb::query(QStringLiteral("SELECT arabic FROM druglist WHERE name = 'Zeta'"))
                     .value(0)
                     .value(QStringLiteral("arabic"))
                     .toString(),
                 QStringLiteral("زيتا"));
    }

    void noConnectionIsAnUnexpectedError()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 closedPort = probe.serverPort();
        probe.close();
        qputenv("VANTEL_PRICE_SERVICE_URL", QByteArray("http://127.0.0.1:") + QByteArray::number(closedPort));
        QTest::mouseClick(startButton(), Qt::LeftButton);
        QTRY_VERIFY(!_page->isRunning());
        QVERIFY2(_page->statusText().startsWith(kUnexpected), qPrintable(_page->statusText()));
        expectIdleAndUnchanged();
    }

    void successRebuildsSavesTheDateAndCallsBack()
    {
        _service->setCatalogueAnswer(jsonAnswer(kThreeDrugs));
        const QString before = datetext::stamp12h(QDateTime::currentDateTime());
        std::optional<DatabaseGate> gate(std::in_place);
        QTest::mouseClick(startButton(), Qt::LeftButton);

        // While running: connecting text, spinner, blue status, button disabled.
        QCOMPARE(_page->statusText(), kConnecting);
        QVERIFY(_page->isRunning());
        QVERIFY(!startButton()->isEnabled());
        QVERIFY(testing::visibleChild<Spinner>(_window, QStringLiteral("syncSpinner")));
        QCOMPARE(statusColor(), theme::blue);

        // Parsed, not yet written: the count is shown and the old catalogue is still on disk.
        const QString counted = QStringLiteral("تم استقبال البيانات بنجاح. جاري تهيئة القاعدة المحلية ونسخ الأصناف (") +
                                QStringLiteral("3 صنف)...");
        QTRY_COMPARE(_page->statusText(), counted);
        QVERIFY(testing::showsText(_window, counted));
        QVERIFY(_page->isRunning());
        QCOMPARE(namesIn(testdb::queryFile(_profile->databasePath(), QStringLiteral("SELECT name FROM druglist"))),
                 kOldNames);

        // The answer takes both old medicines away: the page asks before it writes anything.
        gate.reset();
        QVERIFY(answerConfirmDialog(ConfirmDialog::Answer::Yes));
        QTRY_COMPARE(_page->statusText(), kSuccess);
        const QString after = datetext::stamp12h(QDateTime::currentDateTime());
        QVERIFY(!_page->isRunning());
        QVERIFY(startButton()->isEnabled());
        QVERIFY(!testing::visibleChild<Spinner>(_window, QStringLiteral("syncSpinner")));

        QCOMPARE(druglistNames(), (QStringList{"Zeta", "Alpha", "Mid"}));
        const QList<QVariantMap> first = testdb::query(
            QStringLiteral("SELECT id, price, units, custom, shortage FROM druglist ORDER BY id LIMIT 2"));
        QCOMPARE(first.at(0).value(QStringLiteral("id")).toLongLong(), 1);
        QCOMPARE(first.at(0).value(QStringLiteral("price")), QVariant(QStringLiteral("25")));
        QCOMPARE(first.at(1).value(QStringLiteral("units")), QVariant(qlonglong(12)));
        QCOMPARE(first.at(1).value(QStringLiteral("shortage")), QVariant(qlonglong(0)));
        QCOMPARE(namesIn(testdb::query(QStringLiteral("SELECT name FROM custom_druglist"))),
                 QStringList{QStringLiteral("Mine")});

        const QString stamp = AuthStorage::instance().lastUpdateDate();
        QVERIFY2(
            QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2} (AM|PM)$")).match(stamp).hasMatch(),
            qPrintable(stamp));
        QVERIFY2(stamp == before || stamp == after, qPrintable(stamp));
        QCOMPARE(savedDate(), QVariant(stamp));

        // The page then shows what changed (old rows had no vendor id: paired by name, none kept)
        // and calls back when the user goes back to the search, with the green bar still up.
        UpdateSummaryView* summary = _page->summaryView();
        QVERIFY(summary->isVisible());
        QCOMPARE(summary->countText(QStringLiteral("added")), QStringLiteral("3"));
        QCOMPARE(summary->countText(QStringLiteral("removed")), QStringLiteral("2"));
        QCOMPARE(_calls, 0);
        QTest::mouseClick(summary->backButton(), Qt::LeftButton);
        QCOMPARE(_calls, 1);
        QCOMPARE(_barAtCallback.text, kSuccessBar);
        QCOMPARE(_barAtCallback.background, theme::green);
        QCOMPARE(_barAtCallback.durationMs, 2000);
        QVERIFY(_barAtCallback.centred);
    }

    void summaryListsTheChangesAndUndoPutsTheCatalogueBack()
    {
        QCOMPARE(testdb::exec(QStringLiteral("DELETE FROM druglist")), QString());
        QList<MedicineModel> rows;
        const struct
        {
            qint64 id;
            const char* name;
            const char* price;
        } seeded[] = {{1, "Amoxil", "10"}, {2, "Brufen", "20"}, {3, "Cata", "30"}, {4, "Dolo", "5"}};
        for (const auto& r : seeded) {
            MedicineModel m = testdb::medicine(QString::fromLatin1(r.name));
            m.original_id = r.id;
            m.price = QString::fromLatin1(r.price);
            rows << m;
        }
        QCOMPARE(testdb::insertMedicines(QStringLiteral("druglist"), rows), QString());
        const QStringList before = druglistNames();
        _service->setCatalogueAnswer(jsonAnswer(QByteArrayLiteral(
            R"([{"original_id":1,"name":"Amoxil","price":"12"},{"original_id":2,"name":"Brufen","price":"15"},)"
            R"({"original_id":3,"name":"Cata","price":"30"},{"original_id":4,"name":"Dolo","price":"9"},)"
            R"({"original_id":5,"name":"Epi","price":"50"}])")));
        QTest::mouseClick(startButton(), Qt::LeftButton);
        QTRY_COMPARE(_page->statusText(), kSuccess);

        UpdateSummaryView* summary = _page->summaryView();
        QVERIFY(summary->isVisible());
        const std::pair<const char*, const char*> expected[] = {
            {"added", "1"}, {"removed", "0"}, {"up", "2"}, {"down", "1"}, {"unchanged", "1"}};
        for (const auto& [tile, count] : expected)
            QCOMPARE(summary->countText(QLatin1String(tile)), QLatin1String(count));

        // Listed biggest rise first; sorted by a click on the header; searched by name.
        QAbstractItemModel* list = summary->table()->model();
        const auto names = [list] {
            QStringList shown;
            for (int row = 0; row < list->rowCount(); ++row)
                shown << list->index(row, UpdateChangesModel::Name).data().toString();
            return shown;
        };
        QCOMPARE(names(), (QStringList{"Dolo", "Amoxil", "Brufen", "Epi"}));
        QCOMPARE(list->index(0, UpdateChangesModel::Difference).data().toString(), QStringLiteral("\u200E+4.00"));
        QCOMPARE(list->index(2, UpdateChangesModel::Difference).data().toString(), QStringLiteral("\u200E-5.00"));
        QHeaderView* header = summary->table()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(UpdateChangesModel::OldPrice) +
                                     header->sectionSize(UpdateChangesModel::OldPrice) / 2,
                                 header->height() / 2));
        QCOMPARE(names(), (QStringList{"Epi", "Dolo", "Amoxil", "Brufen"}));
        QTest::keyClicks(summary->searchField(), QStringLiteral("dol"));
        QCOMPARE(names(), QStringList{"Dolo"});

        // The undo asks first, then gives back the catalogue and the previous update date.
        QTest::mouseClick(summary->undoButton(), Qt::LeftButton);
        QVERIFY(answerConfirmDialog(ConfirmDialog::Answer::Yes));
        QTRY_VERIFY(!summary->undoButton()->isVisible());
        QCOMPARE(druglistNames(), before);
        QCOMPARE(testdb::query(QStringLiteral("SELECT price FROM druglist WHERE original_id = 1"))
                     .value(0)
                     .value(QStringLiteral("price"))
                     .toString(),
                 QStringLiteral("10"));
        QCOMPARE(namesIn(testdb::query(QStringLiteral("SELECT name FROM custom_druglist"))),
                 QStringList{QStringLiteral("Mine")});
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM price_history")), 0);
        QCOMPARE(AuthStorage::instance().lastUpdateDate(), kNoUpdateYet);
        QVERIFY(_page->statusText().startsWith(QStringLiteral("تم التراجع عن التحديث")));
    }

    void leavingDuringTheRequestChangesNothing()
    {
        _service->setCatalogueAnswer(jsonAnswer(kThreeDrugs));
        _service->hold(FakePriceService::cataloguePath);
        QTest::mouseClick(startButton(), Qt::LeftButton);
        QTRY_COMPARE(_service->waitingCount(), 1);

        leavePage();
        _service->release();
        // Anything still queued for the database runs before this read.
        QCOMPARE(druglistNames(), kOldNames);
        QCoreApplication::processEvents();
        QCOMPARE(_calls, 0);
        QVERIFY(!NotificationBar::current(_window));
        QVERIFY(!savedDate().isValid());
        QCOMPARE(AuthStorage::instance().lastUpdateDate(), kNoUpdateYet);
    }

    void leavingDuringTheWriteFinishesItQuietly()
    {
        _service->setCatalogueAnswer(jsonAnswer(kThreeDrugs));
        QTest::mouseClick(startButton(), Qt::LeftButton);
        QTRY_VERIFY(ConfirmDialog::current());
        std::optional<DatabaseGate> gate(std::in_place);
        QVERIFY(answerConfirmDialog(ConfirmDialog::Answer::Yes));
        QTRY_VERIFY(_page->statusText().contains(QStringLiteral("3 صنف")));
        QVERIFY(!cancelButton()->isVisible()); // the write is queued: it is no longer cancelled

        leavePage();
        gate.reset();
        // The write was already queued: it commits, and the catalogue's date is recorded.
        QTRY_VERIFY(savedDate().isValid());
        QCOMPARE(druglistNames(), (QStringList{"Zeta", "Alpha", "Mid"}));
        QCOMPARE(AuthStorage::instance().lastUpdateDate(), savedDate().toString());
        // Nothing is shown for a page that is gone, and nobody is called back.
        QVERIFY(!NotificationBar::current(_window));
        QCOMPARE(_calls, 0);
    }

    // An answer that would take most of the shelf away is asked about, and nothing is written
    // before the answer: "نعم" writes it, "إلغاء" or closing the question leaves every row as it was.
    void asksBeforeAnAnswerThatEmptiesTheShelf_data()
    {
        QTest::addColumn<ConfirmDialog::Answer>("answer");
        QTest::newRow("yes writes") << ConfirmDialog::Answer::Yes;
        QTest::newRow("no leaves everything") << ConfirmDialog::Answer::No;
        QTest::newRow("closed unanswered leaves everything") << ConfirmDialog::Answer::None;
    }

    void asksBeforeAnAnswerThatEmptiesTheShelf()
    {
        QFETCH(ConfirmDialog::Answer, answer);
        _service->setCatalogueAnswer(jsonAnswer(kThreeDrugs));
        const auto everyRow = [this] {
            return testdb::queryFile(_profile->databasePath(), QStringLiteral("SELECT * FROM druglist ORDER BY id"));
        };
        const QList<QVariantMap> before = everyRow();
        const QStringList backupsBefore = backupFiles();
        QTest::mouseClick(startButton(), Qt::LeftButton);

        QTRY_VERIFY(ConfirmDialog::current());
        // How many go and how many stay, in the question itself.
        const QString question = ConfirmDialog::current()->text();
        QVERIFY2(question.contains(QStringLiteral("سيحذف هذا التحديث 2 دواء")), qPrintable(question));
        QVERIFY2(question.contains(QStringLiteral("ويبقى فيه 3 دواء")), qPrintable(question));
        // Still nothing written, not even the copy a write makes first.
        QCOMPARE(everyRow(), before);
        QCOMPARE(backupFiles(), backupsBefore);

        QVERIFY(answerConfirmDialog(answer));
        if (answer == ConfirmDialog::Answer::Yes) {
            QTRY_COMPARE(_page->statusText(), kSuccess);
            QCOMPARE(druglistNames(), (QStringList{"Zeta", "Alpha", "Mid"}));
            QVERIFY(savedDate().isValid());
            return;
        }
        QTRY_COMPARE(_page->statusText(), QStringLiteral("لم يُكتب التحديث، وبقي دليل الأدوية كما كان."));
        QCOMPARE(everyRow(), before);
        QCOMPARE(backupFiles(), backupsBefore);
        expectIdleAndUnchanged();
    }

    // An answer that keeps the shelf (nothing removed) is written without a question.
    void anAnswerThatKeepsTheShelfIsNotAskedAbout()
    {
        QCOMPARE(testdb::exec(QStringLiteral("DELETE FROM druglist")), QString());
        QCOMPARE(testdb::insertMedicines(QStringLiteral("druglist"), {testdb::medicine(QStringLiteral("Zeta")),
                                                                      testdb::medicine(QStringLiteral("Mid"))}),
                 QString());
        _service->setCatalogueAnswer(jsonAnswer(kThreeDrugs));
        QTest::mouseClick(startButton(), Qt::LeftButton);
        QTRY_COMPARE(_page->statusText(), kSuccess);
        QVERIFY(!ConfirmDialog::current());
        QCOMPARE(druglistNames(), (QStringList{"Zeta", "Alpha", "Mid"}));
    }

    // The last update can be undone until the next one, also from a page made afresh (as the
    // dashboard makes one each time it is selected, and as a restart does).
    void undoStaysOfferedAfterLeavingAndComingBack()
    {
        QCOMPARE(testdb::exec(QStringLiteral("DELETE FROM druglist")), QString());
        MedicineModel kept = testdb::medicine(QStringLiteral("Zeta"));
        kept.price = QStringLiteral("20");
        QCOMPARE(testdb::insertMedicines(QStringLiteral("druglist"), {kept}), QString());
        const QStringList before = druglistNames();
        _service->setCatalogueAnswer(jsonAnswer(kThreeDrugs));
        QVERIFY(!undoLastUpdateButton()->isVisible()); // no update to undo yet
        QTest::mouseClick(startButton(), Qt::LeftButton);
        QTRY_COMPARE(_page->statusText(), kSuccess);
        QVERIFY(_page->summaryView()->undoButton()->isVisible());

        leavePage();
        setRootPage(new InstantUpdatePage([] {}));
        QTRY_VERIFY(undoLastUpdateButton()->isVisible());
        QTest::mouseClick(undoLastUpdateButton(), Qt::LeftButton);
        QVERIFY(answerConfirmDialog(ConfirmDialog::Answer::Yes));
        QTRY_VERIFY(_page->statusText().startsWith(QStringLiteral("تم التراجع عن التحديث")));
        QCOMPARE(druglistNames(), before);
        QCOMPARE(AuthStorage::instance().lastUpdateDate(), kNoUpdateYet);
        QVERIFY(!undoLastUpdateButton()->isVisible());

        // Undone once: a later page offers nothing more to undo.
        leavePage();
        setRootPage(new InstantUpdatePage([] {}));
        QVERIFY(!undoLastUpdateButton()->isVisible());
    }

    // A transfer that receives nothing for the limit's length stops with a sentence that says so.
    void stalledTransferStops_data()
    {
        QTest::addColumn<FakeAnswer>("answer");
        QTest::newRow("no answer at all") << FakeAnswer::hang();
        const QByteArray part = manyGoodElements(50);
        QTest::newRow("body stops part-way") << FakeAnswer::rawBytes(
            FakeAnswer::httpBytes("200 OK", "application/json", part, part.size() + 5000), false);
    }

    void stalledTransferStops()
    {
        QFETCH(FakeAnswer, answer);
        _service->setCatalogueAnswer(answer);
        debuglog::startCapture();
        _page->setStallLimit(300);
        QTest::mouseClick(startButton(), Qt::LeftButton);
        QTRY_VERIFY(!_page->isRunning());
        QCOMPARE(_page->statusText(),
                 QStringLiteral("لم يصل من خادم الأسعار أي بيانات منذ 1 ثانية، فتوقف التحديث ولم يتغير دليل الأدوية."));
        QVERIFY(testing::showsText(_window, _page->statusText()));
        QVERIFY(!debuglog::take().filter(QStringLiteral("nothing received for 300 ms")).isEmpty());
        expectIdleAndUnchanged();
    }

    // "إلغاء" stops the run before anything is written, whether the transfer is under way or the
    // answer is being counted.
    void cancelLeavesTheCatalogue_data()
    {
        QTest::addColumn<bool>("duringTheTransfer");
        QTest::newRow("during the transfer") << true;
        QTest::newRow("while the answer is counted") << false;
    }

    void cancelLeavesTheCatalogue()
    {
        QFETCH(bool, duringTheTransfer);
        _service->setCatalogueAnswer(jsonAnswer(kThreeDrugs));
        std::optional<DatabaseGate> gate;
        if (duringTheTransfer)
            _service->hold(FakePriceService::cataloguePath);
        else
            gate.emplace();
        QVERIFY(!cancelButton()->isVisible());
        QTest::mouseClick(startButton(), Qt::LeftButton);
        if (duringTheTransfer)
            QTRY_COMPARE(_service->waitingCount(), 1);
        else
            QTRY_VERIFY(_page->statusText().contains(QStringLiteral("3 صنف")));
        QVERIFY(cancelButton()->isVisible());
        QTest::mouseClick(cancelButton(), Qt::LeftButton);
        QCOMPARE(_page->statusText(), QStringLiteral("تم إلغاء التحديث، ولم يتغير دليل الأدوية."));
        QVERIFY(!cancelButton()->isVisible());

        _service->release();
        gate.reset();
        // Anything still queued for the database runs before this read.
        QCOMPARE(druglistNames(), kOldNames);
        QCoreApplication::processEvents();
        QVERIFY(!ConfirmDialog::current());
        QCOMPARE(_page->statusText(), QStringLiteral("تم إلغاء التحديث، ولم يتغير دليل الأدوية."));
        expectIdleAndUnchanged();
    }

    // Whatever goes wrong reads as an Arabic sentence; the network's or the parser's English words
    // go to the debug log only.
    void failuresReadAsArabicSentences_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<FakeAnswer>("answer");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("connection refused")
            << true << FakeAnswer{}
            << QStringLiteral("رفض خادم الأسعار الاتصال؛ قد يكون متوقفاً الآن. حاول مرة أخرى بعد قليل.");
        const QString notCatalogue = QStringLiteral("رد الخادم ليس قائمة أدوية صالحة، ولم يُغيَّر دليل الأدوية.");
        QTest::newRow("garbage") << false << jsonAnswer("<html>maintenance</html>") << notCatalogue;
        QTest::newRow("malformed JSON") << false << jsonAnswer(R"([{"name": tru])") << notCatalogue;
        QTest::newRow("not an array") << false << jsonAnswer(R"({"drugs":[]})") << notCatalogue;
        const QByteArray part = manyGoodElements(50) + ",{\"name\":\"dr";
        QTest::newRow("cut off") << false
                                 << FakeAnswer::rawBytes(
                                        FakeAnswer::httpBytes("200 OK", "application/json", part, part.size() + 5000))
                                 << QStringLiteral("انقطع الاتصال بخادم الأسعار قبل أن يكتمل الرد.");
    }

    void failuresReadAsArabicSentences()
    {
        QFETCH(bool, refused);
        QFETCH(FakeAnswer, answer);
        QFETCH(QString, sentence);
        if (refused)
            qputenv("VANTEL_PRICE_SERVICE_URL",
                    QByteArray("http://127.0.0.1:") + QByteArray::number(closedLocalPort()));
        else
            _service->setCatalogueAnswer(answer);
        debuglog::startCapture();
        QTest::mouseClick(startButton(), Qt::LeftButton);
        QTRY_VERIFY(!_page->isRunning());
        QCOMPARE(_page->statusText(), kUnexpected + sentence);
        QVERIFY(testing::showsText(_window, _page->statusText()));
        for (const QString& text : testing::visibleTexts(_window))
            QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(text));
        QVERIFY(!debuglog::take().filter(QStringLiteral("Error fetching data: ")).isEmpty());
        expectIdleAndUnchanged();
    }

private:
    struct BarSeen
    {
        QString text;
        QColor background;
        int durationMs = 0;
        bool centred = false;
    };

    QPushButton* startButton() const { return _window->findChild<QPushButton*>(QStringLiteral("startButton")); }
    QPushButton* cancelButton() const { return _window->findChild<QPushButton*>(QStringLiteral("cancelUpdateButton")); }
    QPushButton* undoLastUpdateButton() const
    {
        return _window->findChild<QPushButton*>(QStringLiteral("undoLastUpdateButton"));
    }

    // The copies in the backups folder, by name.
    QStringList backupFiles() const
    {
        QStringList names;
        QDirIterator it(backups::rootFolder(), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            names << it.next();
        names.sort();
        return names;
    }

    QColor statusColor() const
    {
        return _window->findChild<QLabel*>(QStringLiteral("syncStatus"))->palette().color(QPalette::WindowText);
    }

    void expectIdleAndUnchanged()
    {
        QVERIFY(!_page->isRunning());
        QVERIFY(startButton()->isEnabled());
        QCOMPARE(statusColor(), QColor(0x21, 0x21, 0x21));
        QCOMPARE(druglistNames(), kOldNames);
        QVERIFY(!savedDate().isValid());
        QCOMPARE(AuthStorage::instance().lastUpdateDate(), kNoUpdateYet);
        QVERIFY(!NotificationBar::current(_window));
        QCOMPARE(_calls, 0);
    }

    // The dashboard destroys a page when another one is selected.
    void leavePage()
    {
        QPointer<InstantUpdatePage> page(_page);
        _stack->setRoot(new QLabel(QStringLiteral("another page")));
        QTRY_VERIFY(page.isNull());
        _page = nullptr;
    }

    std::optional<AuthStorage> _auth; // a fresh application state for each test
    std::optional<TestProfile> _profile;
    std::optional<FakePriceService> _service;
    int _calls = 0;
    BarSeen _barAtCallback;
};

QTEST_MAIN(TestInstantUpdatePage)
#include "tst_instant_update_page.moc"
