// The picture box of the details page: encoded pictures decoded away from the UI thread and kept
// at the size they are shown, only the newest request answered, none once the box is gone, and
// the picture scaled once per size rather than on every paint.
#include "kit/core/test_profile.h"
#include "kit/gui/page_fixture.h"
#include "ui/parts/page_stack.h"
#include "ui/parts/spinner.h"
#include "ui/theme/theme.h"
#include "ui/views/picture_box.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QThreadPool>
#include <memory>
#include <optional>

using namespace vantel;

namespace {

// A picture of `size`: one colour with a white frame, so its proportions show when scaled.
QByteArray encoded(const QSize& size, const QColor& colour, const char* format = "PNG")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setPen(QPen(Qt::white, 4));
    p.drawRect(image.rect().adjusted(2, 2, -2, -2));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QColor centreOf(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); }

// Lets every decoding in flight end and its answer arrive (or be dropped).
void settleDecoding()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

class TestPictureBox : public QObject, PageFixture<>
{
    Q_OBJECT

private slots:
    void init()
    {
        _profile.emplace();
        QVERIFY(_profile->isValid());
        openWindow();
        auto* holder = new QWidget;
        _box = new PictureBox(220, holder);
        pushPage(holder, QString(), theme::green, Qt::white);
        QVERIFY(showWindow());
        QTRY_VERIFY(_box->isVisible());
    }

    void cleanup()
    {
        settleDecoding();
        _box = nullptr;
        closeWindow();
        _profile.reset();
    }

    void encodedPictureIsDecodedAwayFromTheUiThread_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("large landscape PNG") << QSize(2400, 1800) << QByteArray("PNG");
        QTest::newRow("large JPEG") << QSize(3000, 2000) << QByteArray("JPG");
        QTest::newRow("tall") << QSize(300, 1200) << QByteArray("PNG");
        QTest::newRow("smaller than the box") << QSize(100, 80) << QByteArray("PNG");
        QTest::newRow("exactly the box") << QSize(220, 220) << QByteArray("PNG");
    }

    void encodedPictureIsDecodedAwayFromTheUiThread()
    {
        QFETCH(QSize, size);
        QFETCH(QByteArray, format);
        bool failed = false;
        _box->showEncodedPicture(encoded(size, QColor(200, 30, 30), format.constData()), [&] { failed = true; });
        // The call returns before the picture is decoded: the window goes on meanwhile.
        QCOMPARE(_box->state(), PictureBox::State::Loading);
        QVERIFY(_box->findChild<Spinner*>()->isVisible());
        QCOMPARE(_box->accessibleDescription(), QStringLiteral("جاري تحميل الصورة"));

        QTRY_COMPARE(_box->state(), PictureBox::State::Picture);
        QVERIFY(!failed);
        QVERIFY(!_box->findChild<Spinner*>()->isVisible());
        // Only the picture at the size it is shown is kept, as large as fits, proportions kept.
        const QSize shown = size.scaled(QSize(220, 220) * _box->devicePixelRatioF(), Qt::KeepAspectRatio);
        QCOMPARE(_box->picture().size(), shown);
        const QColor centre = centreOf(_box->picture());
        QVERIFY2(qAbs(centre.red() - 200) < 12 && centre.green() < 50,
                 qPrintable(centre.name())); // a JPEG is close, not exact
    }

    void bytesThatAreNoPictureReportFailure_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("<html>not found</html>");
        QTest::newRow("PNG signature alone") << QByteArray("\x89PNG\r\n\x1a\n", 8);
    }

    void bytesThatAreNoPictureReportFailure()
    {
        QFETCH(QByteArray, bytes);
        bool failed = false;
        _box->showEncodedPicture(bytes, [&] {
            failed = true;
            _box->showIcon(QStringLiteral("image_not_supported"), theme::grey, 60);
        });
        QTRY_VERIFY(failed);
        QCOMPARE(_box->state(), PictureBox::State::Icon);
        QVERIFY(_box->picture().isNull());
    }

    void onlyTheNewestRequestIsAnswered_data()
    {
        QTest::addColumn<int>("then"); // 0 another picture, 1 an icon, 2 a decoded picture given whole
        QTest::newRow("a second picture") << 0;
        QTest::newRow("an icon") << 1;
        QTest::newRow("a picture given whole") << 2;
    }

    void onlyTheNewestRequestIsAnswered()
    {
        QFETCH(int, then);
        int failures = 0;
        QImage blue(QSize(40, 40), QImage::Format_RGB32);
        blue.fill(Qt::blue);
        // The first picture is the larger: its answer may well come last, and must be dropped.
        _box->showEncodedPicture(encoded(QSize(3000, 3000), Qt::red), [&] { ++failures; });
        if (then == 0)
            _box->showEncodedPicture(encoded(QSize(40, 40), Qt::blue), [&] { ++failures; });
        else if (then == 1)
            _box->showIcon(QStringLiteral("local_pharmacy"), theme::green, 80);
        else
            _box->showPicture(blue);
        settleDecoding();
        QTRY_VERIFY(_box->state() != PictureBox::State::Loading);
        settleDecoding();
        QCOMPARE(failures, 0);
        if (then == 1) {
            QCOMPARE(_box->state(), PictureBox::State::Icon);
            return;
        }
        QCOMPARE(_box->state(), PictureBox::State::Picture);
        QCOMPARE(centreOf(_box->picture()), QColor(Qt::blue));
    }

    void answerForABoxThatIsGoneIsDropped()
    {
        auto* box = new PictureBox(220);
        QPointer<PictureBox> guard = box;
        bool failed = false;
        box->showEncodedPicture(QByteArray("no picture"), [&] { failed = true; });
        box->showEncodedPicture(encoded(QSize(2000, 2000), Qt::green), [&] { failed = true; });
        delete box;
        QVERIFY(!guard);
        settleDecoding();
        QVERIFY(!failed);
    }

    void pictureIsScaledOncePerSize()
    {
        QImage whole(QSize(2400, 1800), QImage::Format_RGB32);
        whole.fill(Qt::darkCyan);
        _box->showPicture(whole);
        const qreal dpr = _box->devicePixelRatioF();
        _box->grab();
        const QPixmap first = _box->scaledPicture();
        QCOMPARE(first.size(), QSize(220, 165) * dpr);
        _box->grab();
        _box->repaint();
        QCOMPARE(_box->scaledPicture().cacheKey(), first.cacheKey());

        _box->setFixedSize(300, 300);
        _box->grab();
        QCOMPARE(_box->scaledPicture().size(), QSize(300, 225) * dpr);
        QVERIFY(_box->scaledPicture().cacheKey() != first.cacheKey());
    }

private:
    std::optional<TestProfile> _profile;
    PictureBox* _box = nullptr;
};

QTEST_MAIN(TestPictureBox)
#include "tst_picture_box.moc"
