// The uses index: the category tiles, their order and flow, their pictures, and the list each opens.
#include "data/catalogue/use_categories.h"
#include "kit/gui/page_fixture.h"
#include "pages/uses/item_use_page.h"
#include "pages/uses/use_tile.h"
#include "pages/uses/uses_page.h"
#include "test_profile.h"
#include "ui/parts/page_stack.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "widget_finder.h"

#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>

using namespace vantel;

// Checks the uses page as the root of a window, from the look of single tiles to the page a tile
// opens. init() builds a right-to-left window in a fresh profile; a test that needs another
// direction, size or picture folder calls build() again. That puts a new page in place, so tiles
// and geometries have to be fetched after the last build(). Sizes are checked in pixels: tiles are
// 140 wide and stand 16 apart.
class TestUsesPage : public QObject, PageFixture<UsesPage>
{
    Q_OBJECT

private:
    std::optional<TestProfile> _profile;
    // Read only by build(), so a new value takes effect with the next page. One test object runs
    // all tests, which is why cleanup() sets the default again even when a test stopped halfway.
    QString _picturePrefix = UsesPage::defaultPicturePrefix(); // where the next page reads its pictures

    UsesPage* page() const { return _page; }
    QWidget* window() const { return _window; }

    // The application window in the given direction, a fresh uses page in place of its root;
    // `size` narrows it below the program's own minimum (to make the tiles wrap).
    [[nodiscard]] bool build(Qt::LayoutDirection direction, const QSize& size = QSize())
    {
        // The direction and size are set before the page is created and shown, so its first layout
        // already uses them. The result of showWindow() is returned because QVERIFY cannot be used
        // in a function that returns a value; callers check it.
        openWindow();
        _window->setLayoutDirection(direction);
        // A default QSize is invalid and keeps the window's normal size. The minimum has to be
        // lifted first, otherwise resize() would be held at it.
        if (size.isValid()) {
            _window->setMinimumSize(0, 0);
            _window->resize(size);
        }
        setRootPage(new UsesPage(_picturePrefix));
        return showWindow();
    }

    // Relies on the object name "useTile_" plus the category id; an unknown id gives a null
    // pointer.
    UseTile* tile(const QString& id) const { return page()->findChild<UseTile*>(QStringLiteral("useTile_") + id); }

    // The geometry of each tile inside the scrolled grid, in tile order.
    QList<QRect> tileRects() const
    {
        // Positions are relative to the grid widget the tiles share, so they do not change when
        // the area is scrolled.
        QList<QRect> rects;
        for (const UseTile* t : page()->tiles())
            rects << t->geometry();
        return rects;
    }

    static QImage picture(const UseTile* t)
    {
        return t->findChild<QLabel*>(QStringLiteral("tilePicture"))->pixmap().toImage();
    }

    // The label shows all of its text: wrapped at its width the text needs no more room than
    // the label has, in either direction.
    static bool nameFits(const QLabel* label)
    {
        // The height of 100000 is in effect no limit, so the text is laid out freely at the
        // label's width. Wrapping happens only between words: too many lines make the needed
        // height exceed the room, and a single word that is too long makes the needed width exceed
        // it. Both count as not fitting.
        const QRect room = label->contentsRect();
        const QRect needed =
            QFontMetrics(label->font())
                .boundingRect(QRect(0, 0, room.width(), 100000), Qt::AlignTop | Qt::TextWordWrap, label->text());
        return needed.width() <= room.width() && needed.height() <= room.height();
    }

    void click(UseTile* t)
    {
        // Most tiles may lie below the visible part, so the tile is scrolled into view first, as a
        // user would have to do.
        page()->findChild<QScrollArea*>(QStringLiteral("usesScroll"))->ensureWidgetVisible(t);
        QTest::mouseClick(t, Qt::LeftButton, {}, t->rect().center());
    }

private slots:
    // The profile comes first because opening a category from a tile reads its tables.
    void init()
    {
        _profile.emplace();
        QVERIFY(_profile->isValid());
        QVERIFY(build(Qt::RightToLeft));
    }

    void cleanup()
    {
        closeWindow();
        _picturePrefix = UsesPage::defaultPicturePrefix();
        _profile.reset();
    }

    void showsTitleHintAndEveryCategoryInTableOrder()
    {
        QVERIFY(testing::showsText(page(), QStringLiteral("دليل الاستعمالات الطبية والدوائية")));
        QVERIFY(testing::showsText(page(), QStringLiteral("اختر التصنيف الطبي لعرض الأدوية المسجلة بداخله فورا:")));
        QVERIFY(page()->findChild<QLabel*>(QStringLiteral("usesTitle"))->font().bold());

        const QList<UseTile*>& tiles = page()->tiles();
        QCOMPARE(tiles.size(), 72);
        // The same count from the widget tree shows that no extra tile exists outside tiles().
        QCOMPARE(page()->findChildren<UseTile*>().size(), 72);
        const QList<UseCategory>& categories = useCategories();
        for (int i = 0; i < 72; ++i) {
            UseTile* t = tiles[i];
            QCOMPARE(t->category().id, categories[i].id);
            QCOMPARE(t->accessibleName(), categories[i].arabic_uses);
            QCOMPARE(t->findChild<QLabel*>(QStringLiteral("tileName"))->text(), categories[i].arabic_uses);
            // Holds for tiles scrolled out of sight as well, since it looks at hidden widgets and
            // not at the visible area.
            QVERIFY(t->isVisibleTo(window()));
            QVERIFY(t->hasPicture());
            QCOMPARE(t->width(), 140);
            QVERIFY(t->focusPolicy() & Qt::TabFocus);
            QCOMPARE(t->cursor().shape(), Qt::PointingHandCursor);
        }
        // Pins one spot of the table by its texts: the tile after id 12 is the tumours tile, whose
        // id is 14. The order is thus that of the table, and a gap in the ids does not matter.
        QCOMPARE(tile(QStringLiteral("12"))->accessibleName(), QStringLiteral("مضاد فيروسات"));
        const qsizetype antiviral = tiles.indexOf(tile(QStringLiteral("12")));
        QCOMPARE(tiles[antiviral + 1]->accessibleName(), QStringLiteral("الاورام"));
    }

    void everyNameShowsWholeAndTheRowsLineUp()
    {
        // Each of the 72 names, wrapped at its tile's width, fits its label: no line cut off at
        // the bottom and none wider than the tile.
        const QList<UseTile*>& tiles = page()->tiles();
        QCOMPARE(tiles.size(), 72);
        for (const UseTile* t : tiles) {
            const auto* name = t->findChild<QLabel*>(QStringLiteral("tileName"));
            QVERIFY(name->wordWrap());
            // The tile keeps 10 px of padding at each side, so a tile of 140 leaves 120 for the
            // name.
            QCOMPARE(name->width(), t->width() - 20);
            QVERIFY2(nameFits(name), qPrintable(name->text()));
            // One height for all, so the rows line up.
            QCOMPARE(t->height(), tiles.first()->height());
        }
    }

    // The line counts are lower bounds, because where a name wraps depends on the font in use. The
    // last two names are longer than any in the guide, to prove that the tile grows and does not
    // cut.
    void longNameGrowsTheTile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("atLeastLines");
        QTest::newRow("one word") << QStringLiteral("للديدان") << 1;
        QTest::newRow("the longest of the guide") << QStringLiteral("زيادة الخصوبة وتأخر الانجاب") << 1;
        QTest::newRow("three lines") << QStringLiteral("زيادة الخصوبة وتأخر الانجاب ومساج العظام والعضلات") << 3;
        QTest::newRow("five lines")
            << QStringLiteral(
                   "زيادة الخصوبة وتأخر الانجاب ومساج العظام والعضلات وادوية الحديد والانيميا والكالسيوم للعظام")
            << 5;
    }

    void longNameGrowsTheTile()
    {
        QFETCH(QString, name);
        QFETCH(int, atLeastLines);
        // Built by hand and not taken from useCategories(), so that the name can have any length.
        const UseCategory category{QStringLiteral("99"), QStringLiteral("key"), name, QStringLiteral("acne.png")};
        // The holder has no layout, so the tile's height comes from the tile itself and is not
        // stretched by a row of neighbours.
        auto* holder = new QWidget;
        auto* t = new UseTile(category, QStringLiteral(":/assets/usesimg/acne.png"), holder);
        _stack->push(holder, QString(), theme::green, Qt::white);
        // Geometry is read only after the tile is on screen, when its own layout has been carried
        // out.
        QTRY_VERIFY(t->isVisible());
        const auto* label = t->findChild<QLabel*>(QStringLiteral("tileName"));
        QVERIFY2(nameFits(label), qPrintable(name));
        const int lineSpacing = QFontMetrics(label->font()).lineSpacing();
        QVERIFY(label->height() >= atLeastLines * lineSpacing);
        // Picture, line and name stacked inside the padding: the tile is as tall as its name needs.
        QCOMPARE(t->height(), label->geometry().bottom() + 1 + 10);
        // The width stays fixed while the height follows the name. In the check above, bottom() is
        // the last pixel row inside the label, hence the + 1: a label ending at row 129 plus 10 px
        // of padding makes a tile 140 high.
        QCOMPARE(t->width(), 140);
        QCOMPARE(t->accessibleName(), name);
    }

    void tilesFlowInReadingDirectionCentredAndSixteenApart_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("right to left") << Qt::RightToLeft;
        QTest::newRow("left to right") << Qt::LeftToRight;
    }

    void tilesFlowInReadingDirectionCentredAndSixteenApart()
    {
        QFETCH(Qt::LayoutDirection, direction);
        // Replaces the window from init(), which is right-to-left in both data rows.
        QVERIFY(build(direction));
        const bool rtl = direction == Qt::RightToLeft;
        const QList<QRect> rects = tileRects();
        const int gridWidth = page()->tiles().first()->parentWidget()->width();

        // Rows are runs of tiles that share a top edge, in tile order.
        QList<QList<QRect>> rows;
        // A new row starts whenever the top differs from that of the current row's first tile.
        // This works only because tiles in one row share their top edge exactly.
        for (const QRect& r : rects) {
            if (rows.isEmpty() || rows.last().first().top() != r.top())
                rows << QList<QRect>{r};
            else
                rows.last() << r;
        }
        // Without a second row and a second tile in the first row, the distance loops below would
        // have nothing to compare and pass unnoticed.
        QVERIFY(rows.size() > 1);
        QVERIFY(rows.first().size() > 1);
        // QRect's bottom() and right() name the last pixel inside, so + 1 gives the true edge. A
        // row with top 0 and height 150 has bottom 149, and the next must start at 166.
        for (int i = 1; i < rows.size(); ++i)
            QCOMPARE(rows[i].first().top(), rows[i - 1].first().bottom() + 1 + 16);
        for (const QList<QRect>& row : rows) {
            // Each tile lies 16 px further along the reading direction than the one before.
            for (int j = 1; j < row.size(); ++j) {
                const QRect& before = row[j - 1];
                const QRect& now = row[j];
                // Right to left, the next tile lies to the left: if the one before starts at 200,
                // this one must end with right() at 183, as 200 - 184 is 16. Left to right, the
                // same gap is measured from the other side.
                QCOMPARE(rtl ? before.left() - (now.right() + 1) : now.left() - (before.right() + 1), 16);
            }
            // Finds the outer edges of the row in either direction. In a grid 1000 wide, six tiles
            // take 6 * 140 + 5 * 16 = 920 and leave 40 at each side; an odd remainder may differ
            // by one pixel.
            int left = gridWidth, right = 0;
            for (const QRect& r : row) {
                left = qMin(left, r.left());
                right = qMax(right, r.right() + 1);
            }
            // Every row, the last one too, sits in the middle of the page.
            QVERIFY2(qAbs(left - (gridWidth - right)) <= 1,
                     qPrintable(QStringLiteral("row gaps %1 and %2").arg(left).arg(gridWidth - right)));
        }
        // Rows are filled: one tile more would not fit in the grid (8 px kept at each side).
        const int n = int(rows.first().size());
        // In that grid of 1000, a seventh tile would need 7 * 140 + 6 * 16 = 1076, more than the
        // 984 available, so six is the full row.
        QVERIFY((n + 1) * 140 + n * 16 > gridWidth - 16);
    }

    void narrowWindowWrapsIntoMoreRowsAndScrolls()
    {
        // At 420 px two tiles with their gap need 296 and fit, while three would need 452.
        QVERIFY(build(Qt::RightToLeft, QSize(420, 600)));
        // A scroll range above 0 shows that the narrow layout has been done and is taller than the
        // window; reading positions earlier could catch an older layout.
        QTRY_VERIFY(page()->findChild<QScrollArea*>(QStringLiteral("usesScroll"))->verticalScrollBar()->maximum() > 0);
        const int gridWidth = page()->tiles().first()->parentWidget()->width();
        // Each distinct top edge is one row, so 72 tiles in pairs give 36 entries. The checks in
        // the loop make sure the tiles wrap and do not run out of the grid sideways.
        QSet<int> tops;
        for (const QRect& r : tileRects()) {
            QVERIFY(r.left() >= 0);
            QVERIFY(r.right() < gridWidth);
            tops.insert(r.top());
        }
        QCOMPARE(tops.size(), 36); // two tiles to a row
    }

    void tileOpensTheListOfItsCategory_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("arabic");
        QTest::addColumn<int>("trigger"); // 0 mouse, 1 Enter, 2 Space
        QTest::newRow("antivirals by mouse") << "12"
                                             << "antiviral"
                                             << "مضاد فيروسات" << 0;
        QTest::newRow("tumours by Enter") << "14"
                                          << "antineoplastic"
                                          << "الاورام" << 1;
        QTest::newRow("soothing by Space") << "15"
                                           << "soothing"
                                           << "ملطف للجلد" << 2;
        QTest::newRow("moisturizing by mouse") << "65"
                                               << "moisturizing"
                                               << "مرطب الجلد" << 0;
        // The trailing dot belongs to the key and must reach the list page unchanged.
        QTest::newRow("stem key kept") << "57"
                                       << "colon."
                                       << "ادوية القولون" << 0;
    }

    void tileOpensTheListOfItsCategory()
    {
        QFETCH(QString, id);
        QFETCH(QString, key);
        QFETCH(QString, arabic);
        QFETCH(int, trigger);
        UseTile* t = tile(id);
        QVERIFY(t);
        if (trigger == 0) {
            click(t);
        } else {
            // The tile must have the focus before the key is sent; Enter and Space both have to
            // open it, like a click.
            t->setFocus();
            QTest::keyClick(t, trigger == 1 ? Qt::Key_Return : Qt::Key_Space);
        }
        // The root page is not counted: depth 0 is the uses page alone, 1 the list above it.
        QCOMPARE(_stack->depth(), 1);
        auto* list = qobject_cast<ItemUsePage*>(_stack->topPage());
        QVERIFY(list);
        QCOMPARE(list->englishUses(), key);
        QCOMPARE(list->arabicUses(), arabic);
        TitleBar* bar = PageStack::titleBarOf(list);
        QVERIFY(bar);
        QCOMPARE(bar->title(), QStringLiteral("أدوية: ") + arabic);
        QCOMPARE(bar->palette().color(QPalette::Window), theme::green);
        // Wrapped in QColor because QCOMPARE needs both sides to be of the same type, and
        // Qt::white is an enum value.
        QCOMPARE(bar->palette().color(QPalette::WindowText), QColor(Qt::white));
        // Lets the list finish loading before the back button takes it off the stack.
        QTRY_VERIFY(!list->isLoading());

        QTest::mouseClick(bar->backButton(), Qt::LeftButton);
        QCOMPARE(_stack->depth(), 0);
        QCOMPARE(_stack->topPage(), page());
    }

    void skinTilesShareOnePicture()
    {
        const QImage soothing = picture(tile(QStringLiteral("15")));
        const QImage moisturizing = picture(tile(QStringLiteral("65")));
        const QImage acne = picture(tile(QStringLiteral("1")));
        // Two null images compare equal, so this guard keeps the next check from passing when no
        // picture is there.
        QVERIFY(!soothing.isNull());
        // QImage compares pixels, so this holds for equal content however the two pictures were
        // loaded. The different acne picture then shows that not every tile simply has the same
        // image.
        QCOMPARE(soothing, moisturizing);
        QVERIFY(soothing != acne);
    }

    void missingPictureShowsTheKitIconAndTheTileStillOpens()
    {
        // The pictures as shipped, without the one for acne.
        QTemporaryDir pictures;
        QVERIFY(pictures.isValid());
        // A picture used by several categories is copied only once: QFile::copy() does not
        // overwrite and returns false the second time, so its result is not checked. The count of
        // 71 below would reveal a picture that is really missing.
        for (const UseCategory& c : useCategories()) {
            if (c.img != QStringLiteral("acne.png"))
                QFile::copy(QStringLiteral(":/assets/usesimg/") + c.img, pictures.filePath(c.img));
        }
        QVERIFY(!QFile::exists(pictures.filePath(QStringLiteral("acne.png"))));
        // The prefix is joined directly with the file name, so it has to end in a slash. The
        // folder is deleted at the end of this test, and cleanup() then restores the default.
        _picturePrefix = pictures.path() + QLatin1Char('/');
        QVERIFY(build(Qt::RightToLeft));

        UseTile* acne = tile(QStringLiteral("1"));
        QVERIFY(!acne->hasPicture());
        const QImage shown = picture(acne);
        // The expected icon is drawn with the same name, colour and size as the tile must use, and
        // compared pixel by pixel; changing one of these in the tile requires the same change
        // here.
        QCOMPARE(shown, icons::pixmap(QStringLiteral("medical_services"), theme::blueGrey, 72).toImage());
        QCOMPARE(acne->findChild<QLabel*>(QStringLiteral("tileName"))->text(), QStringLiteral("حب الشباب"));
        int withPicture = 0;
        for (const UseTile* t : page()->tiles())
            withPicture += t->hasPicture() ? 1 : 0;
        // Only acne may lose its picture: 72 tiles less one leaves 71.
        QCOMPARE(withPicture, 71);

        // The missing picture must affect the look alone, so the tile still has to open the list
        // with its own key.
        click(acne);
        auto* list = qobject_cast<ItemUsePage*>(_stack->topPage());
        QVERIFY(list);
        QCOMPARE(list->englishUses(), QStringLiteral("acne"));
        QTRY_VERIFY(!list->isLoading());
    }
};

QTEST_MAIN(TestUsesPage)
#include "tst_uses_page.moc"
