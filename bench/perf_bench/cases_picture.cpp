// The details page opening a large picture: the longest stall of the UI thread from opening the
// page until the picture (or the icon) is shown and painted, next to the same page without a
// picture, and next to the picture decoded on the UI thread (the page's former way), all in the
// same run. The picture comes from the price service stand-in on a thread of its own, as a real
// server would send it, so its serving does not count as a stall.
#include "bench_window.h"
#include "cases.h"

#include "app/main_dashboard.h"
#include "data/database_helper.h"
#include "kit/fake_service/fake_price_service.h"
#include "pages/search/medication_page.h"
#include "services/price_service.h"
#include "ui/parts/page_stack.h"
#include "ui/theme/theme.h"
#include "ui/views/picture_box.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>
#include <sqlite3.h>

using namespace vantel;

namespace perf {

namespace {

const QString kPicturePath = QStringLiteral("bench/large.png");

// A photograph-like PNG just under the price service's 16 MB limit for pictures: 4,320 × 3,240
// pixels (14 megapixels, as a phone takes them) of gradients with a few bits of noise, so that
// decoding it inflates about 42 MB of pixels, as a real photograph of that file size would.
QImage largePicture(int noiseBits)
{
    QImage image(4320, 3240, QImage::Format_RGB888);
    QRandomGenerator random(17);
    const uchar mask = uchar((1 << noiseBits) - 1);
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const quint32 noise = random.generate();
            line[3 * x] = uchar(x * 255 / image.width()) ^ (uchar(noise) & mask);
            line[3 * x + 1] = uchar(y * 255 / image.height()) ^ (uchar(noise >> 8) & mask);
            line[3 * x + 2] = uchar(128 + (x + y) % 64) ^ (uchar(noise >> 16) & mask);
        }
    }
    return image;
}

QByteArray largePng(QSize* size)
{
    constexpr qsizetype limit = (qsizetype(16) << 20) - (qsizetype(64) << 10);
    QByteArray png;
    for (int noiseBits : {3, 2, 1}) {
        const QImage image = largePicture(noiseBits);
        png.clear();
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        *size = image.size();
        if (png.size() <= limit)
            break;
    }
    return png;
}

// Two copies of the most sold catalogue row, one with the picture's address and one without;
// answers their ids.
std::pair<qint64, qint64> addRecords()
{
    const auto insert = [](const QString& img) {
        return DatabaseHelper::instance().withDatabase<qint64>([img](sqlite3* db) {
            const QString sql =
                QStringLiteral("INSERT INTO druglist (original_id, name, arabic, oldprice, price, active, img, "
                               "description, company, dosage_form, units, barcode, route, pharmacology, "
                               "sold_times, Date_updated, cosmo, barcode2, qrcode, uses, dose, custom, shortage) "
                               "SELECT 900000 + (SELECT COUNT(*) FROM druglist), name, arabic, oldprice, price, "
                               "active, %1, description, company, dosage_form, units, barcode, route, "
                               "pharmacology, sold_times, Date_updated, cosmo, barcode2, qrcode, uses, dose, "
                               "custom, shortage FROM druglist ORDER BY sold_times DESC LIMIT 1")
                    .arg(img.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(img));
            char* error = nullptr;
            if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
                const QString text = QString::fromUtf8(error ? error : "?");
                sqlite3_free(error);
                return DbResult<qint64>::fail(text);
            }
            return DbResult<qint64>::of(sqlite3_last_insert_rowid(db));
        });
    };
    const auto id = [](const QFuture<DbResult<qint64>>& future) {
        waitFor(future);
        if (!future.result().ok())
            std::fprintf(stderr, "  cannot add the record: %s\n", qPrintable(future.result().sentence()));
        return future.result().value;
    };
    const qint64 pictured = id(insert(kPicturePath));
    const qint64 plain = id(insert(QString()));
    return {pictured, plain};
}

qint64 originalIdOf(qint64 id)
{
    auto future = DatabaseHelper::instance().withDatabase<qint64>([id](sqlite3* db) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT original_id FROM druglist WHERE id = ?", -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, id);
        const qint64 value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
        sqlite3_finalize(st);
        return DbResult<qint64>::of(value);
    });
    waitFor(future);
    return future.result().value;
}

enum class Way { NoPicture, OffTheUiThread, OnTheUiThread };

// Opens the details page and waits until its picture box has settled, then 100 ms more for the
// paints that follow; the probe runs throughout. Leaves the page again.
void openOnce(Window& w, Way way, qint64 pictured, qint64 plain, const std::pair<qint64, qint64>& originalIds,
              StallProbe& probe)
{
    probe.restart();
    const bool withPicture = way == Way::OffTheUiThread;
    MedicationPage* page = MedicationPage::open(w.dashboard, withPicture ? pictured : plain,
                                                withPicture ? originalIds.first : originalIds.second);
    waitUntil([&] { return page->state() != MedicationPage::State::Loading; }, 60000);
    PictureBox* box = page->pictureBox();
    if (way == Way::OnTheUiThread && box) {
        // As the page did before: the whole picture decoded here, and kept whole.
        box->showLoading();
        priceservice::fetchPicture(kPicturePath, box, [box](const ServiceAnswer& answer) {
            QImage image;
            if (answer.ok())
                image.loadFromData(answer.body);
            if (image.isNull())
                box->showIcon(QStringLiteral("image_not_supported"), theme::grey, 60);
            else
                box->showPicture(image);
        });
    }
    const PictureBox::State wanted = way == Way::NoPicture ? PictureBox::State::Icon : PictureBox::State::Picture;
    if (!box || !waitUntil([&] { return box->state() == wanted; }, 60000))
        std::fprintf(stderr, "  the picture box never showed what it should\n");
    waitUntil([] { return false; }, 100);
    PageStack* stack = PageStack::of(page);
    stack->pop();
    waitUntil([&] { return stack->depth() == 0; }, 10000);
    QCoreApplication::processEvents();
}

} // namespace

void measurePictureStalls(const QString& workDir, Report& r)
{
    QSize pictureSize;
    const QByteArray png = largePng(&pictureSize);
    std::fprintf(stderr, "picture: %.1f MB PNG, %d x %d\n", double(png.size()) / (1 << 20), pictureSize.width(),
                 pictureSize.height());

    QThread serverThread;
    serverThread.start();
    QObject anchor;
    anchor.moveToThread(&serverThread);
    FakePriceService* service = nullptr;
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            service = new FakePriceService;
            service->setAnswer(FakePriceService::Endpoint::Picture, FakeAnswer(200, "image/png", png));
            service->start();
        },
        Qt::BlockingQueuedConnection);
    const QByteArray previousUrl = qgetenv("VANTEL_PRICE_SERVICE_URL");
    qputenv("VANTEL_PRICE_SERVICE_URL", service->baseUrl().toUtf8());

    // The shipped catalogue is imported when the window first opens on the empty profile.
    useProfile(makeProfile(workDir, QStringLiteral("picture"), QString()));
    {
        Window w;
        w.waitForCount();
        const auto [pictured, plain] = addRecords();
        const std::pair<qint64, qint64> originalIds{originalIdOf(pictured), originalIdOf(plain)};

        struct Runs
        {
            Samples stall, busy;
        } none, off, on;
        StallProbe probe;
        // One untimed opening of each first (fonts, icons, the first network connection).
        for (int i = 0; i < 6; ++i) {
            const std::pair<Way, Runs*> ways[] = {
                {Way::NoPicture, &none}, {Way::OffTheUiThread, &off}, {Way::OnTheUiThread, &on}};
            for (const auto& [way, runs] : ways) {
                openOnce(w, way, pictured, plain, originalIds, probe);
                if (i > 0) {
                    runs->stall.add(probe.longestGapMs());
                    runs->busy.add(probe.longestBusyMs());
                }
            }
        }
        const auto row = [&](const QString& label, const Runs& s, const std::string& key) {
            r.stalls += QStringLiteral("| %1 | %2 | %3 | %4 | %5 |\n")
                            .arg(label, fmt(s.stall.max(), 1), fmt(s.stall.median(), 1),
                                 s.busy.max() < 0 ? QStringLiteral("–") : fmt(s.busy.max(), 1))
                            .arg(s.stall.ms.size());
            r.figures[key] = s.stall.max();
            r.figures[key + "_busy"] = s.busy.max();
            std::fprintf(stderr, "  stall %s: longest %.1f ms (UI thread busy %.1f ms)\n", qPrintable(label),
                         s.stall.max(), s.busy.max());
        };
        const QString size = QStringLiteral("%1 MB").arg(double(png.size()) / (1 << 20), 0, 'f', 1);
        row(QStringLiteral("details page opened, no picture (for comparison)"), none, "stall_details_no_picture");
        row(QStringLiteral("details page opened with a %1 picture (%2 × %3 PNG), decoded off the UI thread")
                .arg(size)
                .arg(pictureSize.width())
                .arg(pictureSize.height()),
            off, "stall_details_picture");
        row(QStringLiteral("the same picture decoded on the UI thread, the page's former way (for comparison)"), on,
            "stall_details_picture_ui_thread");
    }

    qputenv("VANTEL_PRICE_SERVICE_URL", previousUrl);
    QMetaObject::invokeMethod(
        &anchor, [&] { delete service; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    QDir(workDir + QStringLiteral("/picture")).removeRecursively();
}

} // namespace perf
