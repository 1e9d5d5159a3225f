// The calculator's search page by page: the pages, read one after another, hold exactly the rows
// of the whole answer (getMapsCalculate: the design's rows, then those only folding finds) in
// its order, and the page shows the first of them at once, the total in its count line, and the
// rest as its list is scrolled to the end.
#include "data/catalogue/catalogue_queries.h"
#include "data/database_helper.h"
#include "kit/core/raw_rows.h"
#include "kit/core/test_profile.h"
#include "kit/gui/app_window.h"
#include "pages/calculator/calculate_page.h"
#include "pages/calculator/calculate_results.h"
#include "services/auth_storage.h"
#include "ui/parts/page_stack.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

using namespace vantel;

namespace {

QString countText(qint64 n)
{
    return QStringLiteral("نتائج البحث المحملة: ( ") + QString::number(n) + QStringLiteral(" )");
}

// Names and Arabic names that the calculator's condition finds as typed, and others that only
// folding finds (a hamza seat, ى, an Arabic-Indic digit in the barcode), over both tables, with
// popularities tied across them.
QString seedCatalogue()
{
    const QStringList names{"Amoxil", "amlodipine", "Augmentin", "Brufen", "a_b", "50% cream", "Äpfel", "Aspirin"};
    const QStringList arabic{"اسبرين", "أسبرين", "إسبرين", "آمون", "مستشفى", "بانادول"};
    QList<ColumnList> rows[2];
    for (int i = 0; i < 260; ++i) {
        const int table = i % 9 == 0 ? 1 : 0;
        ColumnList row;
        for (const QString& column : MedicineModel::columnNames())
            row.append({column, QVariant()});
        auto set = [&row](const QString& column, const QVariant& value) {
            for (auto& cell : row) {
                if (cell.first == column)
                    cell.second = value;
            }
        };
        set("original_id", table == 0 ? QVariant(qlonglong(5000 + i)) : QVariant(qlonglong(0)));
        set("name", names.at(i % names.size()) + QString(" %1").arg(i));
        set("arabic", arabic.at(i % arabic.size()));
        set("price", QString::number(10 + i % 30));
        set("units", qlonglong(1 + i % 3));
        set("barcode", i % 17 == 0 ? QStringLiteral("٦٢٢١٢٣٤") : QString("62212%1").arg(i));
        if (i % 7 != 0)
            set("sold_times", qlonglong(i % 5));
        rows[table].append(row);
    }
    QString error = testdb::insertRows("druglist", rows[0]);
    if (error.isEmpty())
        error = testdb::insertRows("custom_druglist", rows[1]);
    return error;
}

} // namespace

class TestCalculatePaging : public QObject
{
    Q_OBJECT
    std::optional<TestProfile> _profile;
    DatabaseHelper& db = DatabaseHelper::instance();

    // The whole answer as the design's operation gives it, as record lines.
    QStringList wholeAnswer(const QString& term)
    {
        return rawrows::recordLinesOf(DbResult<QList<QVariantMap>>::of(db.getMapsCalculate(term).result().value));
    }

private slots:
    void init()
    {
        _profile.emplace();
        QVERIFY(_profile->isValid());
        QCOMPARE(seedCatalogue(), QString());
    }
    void cleanup() { _profile.reset(); }

    void pagesMakeTheWholeAnswer_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<int>("pageSize");
        for (const char* t :
             {"a", "A", "am", "ا", "اسب", "أسب", "مستشفي", "٦٢٢١٢٣٤", "6221234", "%", "a_b", "50%", "qqq"}) {
            for (int size : {1, 7, 60, 1000})
                QTest::addRow("%s, pages of %d", t, size) << QString::fromUtf8(t) << size;
        }
    }
    void pagesMakeTheWholeAnswer()
    {
        QFETCH(QString, term);
        QFETCH(int, pageSize);
        const QStringList whole = wholeAnswer(term);
        QStringList paged;
        qint64 total = -1;
        for (qint64 offset = 0; offset <= whole.size() + pageSize; offset += pageSize) {
            const DbResult<catalogue::CalculatorPage> page = db.getCalculatePage(term, offset, pageSize).result();
            QVERIFY2(page.ok(), qPrintable(page.sentence()));
            QCOMPARE(page.value.total, qint64(whole.size()));
            QVERIFY(page.value.records.size() <= pageSize);
            total = page.value.total;
            paged += rawrows::linesOf(page.value.records);
        }
        QCOMPARE(total, qint64(whole.size()));
        QCOMPARE(paged, whole);
    }

    // The page: the first rows at once with the whole answer's count, the rest by scrolling, in
    // the answer's order; a new text starts over.
    void pageLoadsTheRestOnScrolling()
    {
        AuthStorage auth; // a fresh application state, outliving the page
        AppWindow app(AppWindow::Root::Placeholder);
        QPointer<CalculatePage> page = new CalculatePage;
        app.pageStack()->setRoot(page);
        QVERIFY(app.show());
        auto* field = page->findChild<QLineEdit*>(QStringLiteral("searchField"));
        auto* list = page->findChild<QListView*>(QStringLiteral("resultsList"));
        auto* count = page->findChild<QLabel*>(QStringLiteral("resultsCountLabel"));
        QVERIFY(field && list && count);
        new QAbstractItemModelTester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, page);

        const QStringList whole = wholeAnswer("a");
        QVERIFY(whole.size() > 2 * catalogue::kCalculatorPageSize);
        QTest::keyClicks(field, "a");
        QTRY_COMPARE(count->text(), countText(whole.size()));
        auto* model = qobject_cast<PagedRecordModel*>(list->model());
        QVERIFY(model);
        // The first page (the view may have asked for one more while laying it out), not all.
        QVERIFY(model->rowCount() >= int(catalogue::kCalculatorPageSize));
        QVERIFY(model->rowCount() < int(whole.size()));
        QCOMPARE(rawrows::linesOf(model->records()), whole.mid(0, model->rowCount()));
        QCOMPARE(page->resultsCount(), int(whole.size()));

        // Scrolled to the end again and again, the list grows to the whole answer.
        for (int round = 0; round < 20 && list->model()->rowCount() < whole.size(); ++round) {
            const int before = list->model()->rowCount();
            // The user keeps scrolling down until more cards come (the scroll bar learns the new
            // length of the list once the view has laid the rows out).
            const auto scrolled = [&] {
                list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
                return list->model()->rowCount() > before;
            };
            QTRY_VERIFY2(scrolled(), qPrintable(QString("rows %1 of %2, can fetch %3, bar %4/%5")
                                                    .arg(model->rowCount())
                                                    .arg(model->total())
                                                    .arg(model->canFetchMore({}))
                                                    .arg(list->verticalScrollBar()->value())
                                                    .arg(list->verticalScrollBar()->maximum())));
        }
        QCOMPARE(rawrows::linesOf(model->records()), whole);
        QCOMPARE(list->model()->canFetchMore({}), false);
        QCOMPARE(count->text(), countText(whole.size()));

        // Another text: its own first page and count.
        const QStringList other = wholeAnswer("Bru");
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, "Bru");
        QTRY_COMPARE(count->text(), countText(other.size()));
        QVERIFY(!other.isEmpty());
        QCOMPARE(rawrows::linesOf(model->records()), other.mid(0, model->rowCount()));
    }
};

QTEST_MAIN(TestCalculatePaging)
#include "tst_calculate_paging.moc"
