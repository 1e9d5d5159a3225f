// One counter for the two-counter test: the application's start-up and window (offscreen) on the
// shared database named by VANTEL_DATABASE_URL, then the commands of its arguments in order,
// each answered with one line on stdout. Test tooling only; never installed.
//   import                  the shipped catalogue, as the first start does   → "import <message>"
//   search <text>           the quick search's records                       → "search <n> <name>|<price>;…"
//   save <n>                n invoices                                       → "saved <id> <id> …" or "error …"
//   receipts                the report's invoices                            → "receipts <id> <id> …"
//   update <file>           an instant update with the JSON in <file>        → "update <rows>" or "error …"
//   signal <file>           creates <file>                                   → "signal"
//   wait <file>             waits until <file> exists (at most 60 s)         → "waited" or "timeout"
#include "app/main_dashboard.h"
#include "app/startup.h"
#include "app/vantel_app.h"
#include "data/database_helper.h"
#include "data/update/catalogue_sync.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <cstdio>

using namespace vantel;

namespace {

template <typename T>
T await(QFuture<T> future)
{
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return future.result();
}

void say(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QVariantMap invoice(int n)
{
    return {{QStringLiteral("items"), QStringLiteral(R"([{"id":1,"name":"Syrup","quantity":1,"price":"5"}])")},
            {QStringLiteral("cost"), 5.0 + n},
            {QStringLiteral("customer_id"), 0},
            {QStringLiteral("customer"), QStringLiteral("counter %1").arg(QCoreApplication::applicationPid())},
            {QStringLiteral("user"), QStringLiteral("مستعرض عام")},
            {QStringLiteral("date"), QStringLiteral("2026-12-15 10:00 AM")},
            {QStringLiteral("uid"), QStringLiteral("u-%1").arg(n)},
            {QStringLiteral("readable_date"), QStringLiteral("2026-12-15 10:00 AM")}};
}

void run(const QStringList& commands)
{
    DatabaseHelper& db = DatabaseHelper::instance();
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const QString command = commands.at(i);
        const QString argument = i + 1 < commands.size() ? commands.at(i + 1) : QString();
        if (command == QLatin1String("import")) {
            const DbResult<QString> imported = await(db.importCsvData());
            say(QStringLiteral("import ") + (imported.ok() ? imported.value : imported.sentence()));
        } else if (command == QLatin1String("search")) {
            ++i;
            QStringList found;
            const QList<MedicineModel> records = await(db.searchMedicines(argument)).value;
            for (const MedicineModel& record : records)
                found << record.name.value_or(QString()) + QLatin1Char('|') + record.price.value_or(QString());
            say(QStringLiteral("search %1 %2").arg(records.size()).arg(found.join(QLatin1Char(';'))));
        } else if (command == QLatin1String("save")) {
            ++i;
            QStringList ids;
            for (int n = 0; n < argument.toInt(); ++n) {
                const DbResult<qint64> saved = await(db.insertReceipt(invoice(n)));
                if (!saved.ok()) {
                    say(QStringLiteral("error ") + saved.sentence());
                    return;
                }
                ids << QString::number(saved.value);
            }
            say(QStringLiteral("saved ") + ids.join(QLatin1Char(' ')));
        } else if (command == QLatin1String("receipts")) {
            const DbResult<QList<QVariantMap>> all = await(db.getAllReceipts());
            QStringList ids;
            for (const QVariantMap& row : all.value)
                ids << row.value(QStringLiteral("id")).toString();
            say(all.ok() ? QStringLiteral("receipts ") + ids.join(QLatin1Char(' '))
                         : QStringLiteral("error ") + all.sentence());
        } else if (command == QLatin1String("update")) {
            ++i;
            QFile file(argument);
            const QByteArray body = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            const DbResult<cataloguesync::SyncResult> synced =
                await(DatabaseHelper::instance().rebuildCatalogue(body, QByteArrayLiteral("application/json")));
            say(synced.ok() ? QStringLiteral("update %1").arg(synced.value.rows)
                            : QStringLiteral("error ") + synced.sentence());
        } else if (command == QLatin1String("signal")) {
            ++i;
            QFile file(argument);
            file.open(QIODevice::WriteOnly);
            say(QStringLiteral("signal"));
        } else if (command == QLatin1String("wait")) {
            ++i;
            const QDeadlineTimer deadline(60000);
            while (!QFileInfo::exists(argument) && !deadline.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                QThread::msleep(2);
            }
            say(QFileInfo::exists(argument) ? QStringLiteral("waited") : QStringLiteral("timeout"));
        } else {
            say(QStringLiteral("unknown ") + command);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    startup::configureApplication(app);
    startup::chooseDatabase();
    VantelApp window([] { return new MainDashboard; });
    window.show();
    const QStringList commands = app.arguments().mid(1);
    QTimer::singleShot(0, &app, [&app, commands] {
        run(commands);
        app.quit();
    });
    return app.exec();
}
