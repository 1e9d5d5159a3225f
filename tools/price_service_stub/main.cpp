// price_service_stub: the local stand-in of the vendor's price service, for demos and manual
// checks. The same server runs in-process in the tests (library vantel_fake_service).
#include "fake_price_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonObject>
#include <cmath>
#include <cstdio>

namespace {

// Names are compared exactly, case included, and `endpoint` is written just on a match. A miss
// leaves it as it was, so the caller has to test the result before reading it. The same five words
// stand in the help text of --only in main; a new endpoint has to be added in both places.
bool endpointByName(const QString& name, FakePriceService::Endpoint& endpoint)
{
    static const QList<QPair<QString, FakePriceService::Endpoint>> names{
        {QStringLiteral("message"), FakePriceService::Endpoint::Message},
        {QStringLiteral("catalogue"), FakePriceService::Endpoint::Catalogue},
        {QStringLiteral("increases"), FakePriceService::Endpoint::PriceIncreases},
        {QStringLiteral("account"), FakePriceService::Endpoint::AccountName},
        {QStringLiteral("picture"), FakePriceService::Endpoint::Picture},
    };
    for (const auto& [key, value] : names) {
        if (key == name) {
            endpoint = value;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("price_service_stub"));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("A local stand-in of the price service on 127.0.0.1."));
    cli.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("8787"));
    const QCommandLineOption csvOption(
        QStringLiteral("csv"), QStringLiteral("Catalogue CSV with the 23 druglist columns."), QStringLiteral("file"),
        QStringLiteral(VANTEL_SOURCE_DIR "/assets/druglist.csv"));
    const QCommandLineOption titleOption(QStringLiteral("title"), QStringLiteral("Message: first button title."),
                                         QStringLiteral("text"));
    const QCommandLineOption urlOption(QStringLiteral("url"), QStringLiteral("Message: first button link."),
                                       QStringLiteral("link"));
    const QCommandLineOption title2Option(QStringLiteral("title2"), QStringLiteral("Message: second button title."),
                                          QStringLiteral("text"));
    const QCommandLineOption url2Option(QStringLiteral("url2"), QStringLiteral("Message: second button link."),
                                        QStringLiteral("link"));
    const QCommandLineOption rawMessageOption(
        QStringLiteral("raw-message"), QStringLiteral("Message: answer exactly this body."), QStringLiteral("body"));
    const QCommandLineOption increasesOption(QStringLiteral("increases"),
                                             QStringLiteral("Number of price increases served (pages of 100)."),
                                             QStringLiteral("count"), QStringLiteral("250"));
    const QCommandLineOption accountOption(QStringLiteral("account-name"),
                                           QStringLiteral("Name answered for responseUserForFlutter."),
                                           QStringLiteral("name"));
    const QCommandLineOption errorOption(QStringLiteral("error-status"),
                                         QStringLiteral("Answer with this HTTP status instead of 200."),
                                         QStringLiteral("status"));
    const QCommandLineOption malformedOption(QStringLiteral("malformed"),
                                             QStringLiteral("Answer with a malformed body."));
    const QCommandLineOption delayOption(QStringLiteral("delay-ms"),
                                         QStringLiteral("Answer after this many milliseconds."), QStringLiteral("ms"));
    const QCommandLineOption silentOption(QStringLiteral("no-answer"), QStringLiteral("Never answer."));
    const QCommandLineOption onlyOption(QStringLiteral("only"),
                                        QStringLiteral("Apply the fault switches to one endpoint: message, catalogue, "
                                                       "increases, account or picture (default: all)."),
                                        QStringLiteral("endpoint"));
    // Without this option, or with text that is not a number, toInt() below gives 0 and the
    // catalogue is served as loaded. A value of 1 does the same, since the rewrite needs a step of
    // at least 2.
    const QCommandLineOption repriceOption(
        QStringLiteral("reprice"),
        QStringLiteral("Serve a catalogue that differs from the file: every N-th price up 10%, the one after it down "
                       "5%, the first row left out and one new medicine (an update that changes things)."),
        QStringLiteral("n"));
    cli.addOptions({repriceOption, portOption, csvOption, titleOption, urlOption, title2Option, url2Option,
                    rawMessageOption, increasesOption, accountOption, errorOption, malformedOption, delayOption,
                    silentOption, onlyOption});
    // Ends the program by itself on --help, an unknown option or a missing value, so the code
    // below runs just for a command line that parsed. Every option has to be registered before
    // this call.
    cli.process(app);

    FakePriceService service;
    QString error;
    if (!service.loadCatalogueCsv(cli.value(csvOption), &error)) {
        std::fprintf(stderr, "price_service_stub: cannot read %s: %s\n", qPrintable(cli.value(csvOption)),
                     qPrintable(error));
        return 2;
    }
    // Each step changes two neighbours, row i and row i + 1, so the step has to be above 1 or the
    // pairs would overlap and a row would get both factors. With n = 3 and 7 rows, rows 0 and 3 go
    // up, rows 1 and 4 go down, and the loop ends at i = 6 because there is no row 7.
    if (const int every = cli.value(repriceOption).toInt(); every > 1) {
        QJsonArray rows = service.catalogue();
        for (qsizetype i = 0; i + 1 < rows.size(); i += every) {
            for (const auto& [index, factor] : {std::pair{i, 1.10}, std::pair{i + 1, 0.95}}) {
                // toObject() returns a copy, so the changed row has to be written back into the
                // array at the end of the loop body.
                QJsonObject row = rows[index].toObject();
                bool ok = false;
                const double price = row.value(QStringLiteral("price")).toString().toDouble(&ok);
                // A price that is not a string, not numeric or not above zero stays as it is.
                // Others are rounded to the nearest quarter: 48.50 * 0.95 = 46.075, which is 184.3
                // quarters, rounded to 184, so 46.00.
                if (ok && price > 0)
                    row.insert(QStringLiteral("price"), QString::number(std::round(price * factor * 4) / 4, 'f', 2));
                rows[index] = row;
            }
        }
        // Done after the price changes, so that the indexes in the loop above are those of the
        // loaded file. Row 0, which was raised, leaves together with its change.
        if (!rows.isEmpty())
            rows.removeFirst();
        rows.append(QJsonObject{{QStringLiteral("original_id"), 9999991},
                                {QStringLiteral("name"), QStringLiteral("Vantelex 500mg")},
                                {QStringLiteral("arabic"), QStringLiteral("فانتلكس ٥٠٠ مجم")},
                                {QStringLiteral("price"), QStringLiteral("48.50")},
                                {QStringLiteral("custom"), 0},
                                {QStringLiteral("shortage"), 0}});
        service.setCatalogue(rows);
    }
    if (cli.isSet(titleOption) || cli.isSet(urlOption) || cli.isSet(title2Option) || cli.isSet(url2Option)) {
        QJsonObject message;
        // Adds a key just when its option was given: an option left out gives no key at all, while
        // one given with an empty value gives an empty string.
        const auto put = [&](const QCommandLineOption& option, const char* key) {
            if (cli.isSet(option))
                message.insert(QString::fromLatin1(key), cli.value(option));
        };
        put(titleOption, "title");
        put(urlOption, "url");
        put(title2Option, "title2");
        put(url2Option, "url2");
        service.setMessage(message);
    }
    if (cli.isSet(rawMessageOption))
        service.setRawMessage(cli.value(rawMessageOption).toUtf8());
    service.setIncreaseCount(cli.value(increasesOption).toInt());
    if (cli.isSet(accountOption))
        service.setAccountName(cli.value(accountOption));

    FakePriceService::Behaviour behaviour;
    if (cli.isSet(errorOption))
        behaviour.status = cli.value(errorOption).toInt();
    behaviour.malformed = cli.isSet(malformedOption);
    behaviour.delayMs = cli.value(delayOption).toInt();
    behaviour.neverAnswer = cli.isSet(silentOption);
    if (cli.isSet(onlyOption)) {
        FakePriceService::Endpoint endpoint;
        // `endpoint` has no value until this succeeds, so an unknown name ends the program here.
        // Exit code 2 stands for unusable input, as with the catalogue above; 1 is kept for a port
        // that cannot be opened.
        if (!endpointByName(cli.value(onlyOption), endpoint)) {
            std::fprintf(stderr, "price_service_stub: unknown endpoint %s\n", qPrintable(cli.value(onlyOption)));
            return 2;
        }
        service.setBehaviour(endpoint, behaviour);
    } else {
        service.setBehaviourForAll(behaviour);
    }

    // Started after the whole setup, so that the first request already meets the chosen catalogue,
    // message and faults. A result of 0 means failure, so a request for any free port has to come
    // back with the real number.
    const quint16 port = service.start(quint16(cli.value(portOption).toUInt()));
    if (port == 0) {
        std::fprintf(stderr, "price_service_stub: cannot listen on 127.0.0.1:%s\n", qPrintable(cli.value(portOption)));
        return 1;
    }
    // The first line tells scripts where to point the application.
    std::printf("%s\n", qPrintable(service.baseUrl()));
    // stdout is normally fully buffered when it goes to a pipe or file. Without the flush a script
    // waiting for the address could get nothing while app.exec() runs.
    std::fflush(stdout);
    std::fprintf(stderr, "price_service_stub: %d medicines from %s\n", service.catalogueSize(),
                 qPrintable(cli.value(csvOption)));
    // The log goes to stderr, which keeps stdout to the address alone. A body is cut to its first
    // 80 bytes, and %s also stops at a zero byte.
    QObject::connect(&service, &FakePriceService::requestReceived, &service, [](const FakePriceService::Request& r) {
        std::fprintf(stderr, "%s %s %s\n", r.method.constData(), qPrintable(r.path), r.body.left(80).constData());
    });
    return app.exec();
}
