// Tour steps for printing: the pharmacy's details in the settings, the invoice stored by the
// calculator on each paper (its PDF's first page rendered to PNG with pdftoppm), the report
// narrowed to a period, and the summary PDF of that period.
#include "screenshot_tour.h"

#include "app/login/server_login.h"
#include "app/login/server_password_dialog.h"
#include "app/login/shared_store_banner.h"
#include "app/main_dashboard.h"
#include "data/database_helper.h"
#include "data/shared/server_settings.h"
#include "pages/report/receipts_report_page.h"
#include "pages/report/report_filter_bar.h"
#include "pages/settings/settings_page.h"
#include "print/invoice_document.h"
#include "print/report_export.h"
#include "services/app_settings.h"
#include "util/async.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>

using namespace vantel;

namespace {

// Shares one password dialog between the steps that open it, refuse its password and close it. The
// dialog deletes itself on close and QPointer then turns null, so a step can test it first instead
// of touching a destroyed object.
QPointer<ServerPasswordDialog>& passwordDialog()
{
    static QPointer<ServerPasswordDialog> dialog;
    return dialog;
}

// Returns the first shown child of type T, or null when there is none. isVisible() is false while
// a parent is hidden, so a widget of the same name on a page that is not showing is passed over.
// With the default name, children match by type alone.
template <typename T>
T* visible(const ScreenshotTour& t, const QString& name = QString())
{
    for (T* w : t.window()->findChildren<T*>(name)) {
        if (w->isVisible())
            return w;
    }
    return nullptr;
}

// Builds a step that clicks one sidebar entry and counts as done once the dashboard reports that
// index: selectPage(7) clicks "sidebarEntry7" and waits for 7. The index is captured by value
// because both lambdas run after this function has returned.
ScreenshotTour::Step selectPage(int index)
{
    return {QString(),
            [index](ScreenshotTour& t) {
                ScreenshotTour::click(
                    t.dashboard()->findChild<QAbstractButton*>(QStringLiteral("sidebarEntry%1").arg(index)));
            },
            [index](ScreenshotTour& t) { return t.dashboard()->selectedIndex() == index; }};
}

// Writes `pdf` beside the window grabs and renders its first page to <name>.png.
void renderFirstPage(const ScreenshotTour& t, const QString& name, const QByteArray& pdf)
{
    // Kept without an extension, because pdftoppm adds ".png" to the output name by itself.
    const QString base = QDir(t.folder()).filePath(name);
    QFile file(base + QStringLiteral(".pdf"));
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return;
    // Closing flushes the buffered bytes, so the other process finds the whole PDF on disk.
    file.close();
    // Blocks until pdftoppm exits, so the PDF can be removed right after. "-f 1 -l 1" limits it to
    // the first page and "-singlefile" leaves out the page number, giving <name>.png. At 150 dpi
    // an A4 page comes out about 1240×1754 pixels.
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-f"),
                       QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                       base + QStringLiteral(".pdf"), base});
    QFile::remove(base + QStringLiteral(".pdf"));
}

} // namespace

// Only builds the list; the actions run later, in list order, and that order matters. The
// pharmacy's details are saved before the invoices and the summary print them, the invoices are
// fetched before the paper steps read them, and the switch to a server comes last and is undone at
// the end.
QList<ScreenshotTour::Step> ScreenshotTour::printSteps()
{
    QList<Step> list;

    // The pharmacy's details, typed and saved, the section scrolled into view.
    list.append(selectPage(7));
    list.append(
        {QStringLiteral("31_settings_pharmacy_details"),
         [](ScreenshotTour& t) {
             typeText(visible<QLineEdit>(t, QStringLiteral("pharmacyNameField")), QStringLiteral("صيدلية النور"));
             typeText(visible<QLineEdit>(t, QStringLiteral("pharmacyAddressField")),
                      QStringLiteral("شارع الجمهورية، المنصورة"));
             typeText(visible<QLineEdit>(t, QStringLiteral("pharmacyPhoneField")), QStringLiteral("+20 100 123 4567"));
             typeText(visible<QPlainTextEdit>(t, QStringLiteral("pharmacyFooterField")),
                      QStringLiteral("الأدوية المباعة لا ترد ولا تستبدل بعد 14 يوماً"));
             // Clicked after all four fields are typed, so that one save covers them. The step's
             // condition then reads the name back from the settings, not from the field.
             click(visible<QWidget>(t, QStringLiteral("savePharmacyButton")));
             auto* scroll = visible<QScrollArea>(t, QStringLiteral("settingsScroll"));
             if (scroll)
                 scroll->ensureWidgetVisible(visible<QWidget>(t, QStringLiteral("pharmacyDetailsSection")));
         },
         [](ScreenshotTour&) { return !appsettings::pharmacyDetails().name.isEmpty(); }});

    // The shared database's section: a server typed in and tested, which does not answer here.
    list.append(
        {QStringLiteral("31b_settings_shared_database"),
         [](ScreenshotTour& t) {
             typeText(visible<QLineEdit>(t, QStringLiteral("serverHostField")), QStringLiteral("127.0.0.1"));
             // Port 1 on the local machine normally has no listener, so the connection is refused
             // quickly instead of running into a long timeout.
             visible<QSpinBox>(t, QStringLiteral("serverPortField"))->setValue(1);
             typeText(visible<QLineEdit>(t, QStringLiteral("serverDatabaseField")), QStringLiteral("vantel_pharmacy"));
             typeText(visible<QLineEdit>(t, QStringLiteral("serverUserField")), QStringLiteral("vantel"));
             typeText(visible<QLineEdit>(t, QStringLiteral("serverPasswordField")), QStringLiteral("secret"));
             click(visible<QWidget>(t, QStringLiteral("testConnectionButton")));
         },
         [](ScreenshotTour& t) {
             auto* result = visible<QLabel>(t, QStringLiteral("sharedDatabaseResult"));
             // Only the error tone ends the wait; a missing label or any other tone keeps the step
             // waiting.
             if (!result || result->property("tone").toString() != QLatin1String("error"))
                 return false;
             // The answer grew the section: its buttons and the answer scrolled into view.
             if (auto* scroll = visible<QScrollArea>(t, QStringLiteral("settingsScroll")))
                 scroll->ensureWidgetVisible(visible<QWidget>(t, QStringLiteral("testConnectionButton")), 0, 140);
             // Scrolling belongs in the condition, as the section reaches its final height only
             // with the answer. The margin of 140 keeps room above and below the button.
             return true;
         }});

    // The newest stored invoice (the calculator's) on each paper.
    list.append({QString(),
                 [](ScreenshotTour& t) {
                     // The rows arrive through a callback, so the condition waits for the
                     // "invoices" key. An empty list is stored too, which ends the wait even with
                     // no invoices.
                     vantel::onReady(DatabaseHelper::instance().getAllReceipts(), &t,
                                     [&t](const DbResult<QList<QVariantMap>>& r) {
                                         QVariantList all;
                                         for (const QVariantMap& invoice : r.value)
                                             all.append(invoice);
                                         t.memory().insert(QStringLiteral("invoices"), all);
                                     });
                 },
                 [](ScreenshotTour& t) { return t.memory().contains(QStringLiteral("invoices")); }});
    const struct
    {
        const char* name;
        appsettings::Paper paper;
    } papers[] = {{"32_invoice_roll58", appsettings::Paper::Roll58},
                  {"32b_invoice_roll80", appsettings::Paper::Roll80},
                  {"32c_invoice_a4", appsettings::Paper::A4}};
    for (const auto& p : papers) {
        // Name and paper are copied into the lambda, since the local table is gone by the time the
        // step runs.
        list.append({QString(), [name = QString::fromLatin1(p.name), paper = p.paper](ScreenshotTour& t) {
                         const QVariantList all = t.memory().value(QStringLiteral("invoices")).toList();
                         // Takes the first row as the newest, so it relies on the order
                         // getAllReceipts() returns. An empty list yields an empty map, because
                         // first() must not be called on it.
                         printing::InvoicePrint invoice =
                             printing::invoiceFromStored(all.isEmpty() ? QVariantMap() : all.first().toMap());
                         renderFirstPage(t, name, printing::invoicePdf(invoice, appsettings::pharmacyDetails(), paper));
                     }});
    }

    // The report narrowed to this month, and that month's summary.
    list.append(selectPage(6));
    list.append({QStringLiteral("33_report_period"),
                 [](ScreenshotTour& t) {
                     auto* page = visible<ReceiptsReportPage>(t);
                     // Read once so both ends of the period agree: on 18 March it runs from 1 to
                     // 18 March.
                     const QDate today = QDate::currentDate();
                     if (page)
                         page->filterBar()->setPeriod(QDate(today.year(), today.month(), 1), today);
                 },
                 [](ScreenshotTour& t) {
                     // Waits for loading to finish as well as for a valid start date, because the
                     // summary step prints the rows this page holds.
                     auto* page = visible<ReceiptsReportPage>(t);
                     return page && !page->isLoading() && page->filterBar()->from().isValid();
                 }});
    list.append({QString(), [](ScreenshotTour& t) {
                     auto* page = visible<ReceiptsReportPage>(t);
                     if (!page)
                         return;
                     // Rows and dates both come from the page, so the printed period is the one
                     // set in its filter bar.
                     renderFirstPage(t, QStringLiteral("33b_summary_a4"),
                                     printing::summaryPdf(page->invoices(), appsettings::pharmacyDetails(),
                                                          page->filterBar()->from(), page->filterBar()->to()));
                 }});

    // A shared database whose server does not answer: the banner over the quick search; then the
    // desktop file again for whatever comes after.
    list.append(selectPage(0));
    list.append({QStringLiteral("34_shared_database_away"),
                 [](ScreenshotTour& t) {
                     shareddb::ServerSettings away;
                     away.host = QStringLiteral("127.0.0.1");
                     away.port = 1;
                     away.database = QStringLiteral("vantel_pharmacy");
                     away.user = QStringLiteral("vantel");
                     DatabaseHelper::instance().useSharedDatabase(away);
                     // Looked up with findChild, as the banner may still be hidden here and
                     // visible() would miss it. The check follows the switch so that it looks at
                     // the new store.
                     if (auto* banner = t.dashboard()->findChild<SharedStoreBanner*>())
                         banner->check();
                 },
                 [](ScreenshotTour& t) { return visible<SharedStoreBanner>(t) != nullptr; }});
    // The question at start when the server wants a password nothing kept; shown by itself, as no
    // server here asks for one: as it opens, then after a refused password.
    list.append({QStringLiteral("34b_shared_database_password"),
                 [](ScreenshotTour& t) {
                     // These settings only go to the dialog; the database is not switched to them.
                     shareddb::ServerSettings server;
                     server.host = QStringLiteral("192.168.1.10");
                     server.database = QStringLiteral("vantel_pharmacy");
                     server.user = QStringLiteral("vantel");
                     auto* dialog = new ServerPasswordDialog(server, true, t.window());
                     dialog->setAttribute(Qt::WA_DeleteOnClose);
                     passwordDialog() = dialog;
                     // open() returns at once, unlike exec(), so the step can go on to type into
                     // the field.
                     dialog->open();
                     ScreenshotTour::typeText(dialog->passwordField(), QStringLiteral("secret"));
                 },
                 [](ScreenshotTour& t) { return passwordDialog() && t.elapsedInStepMs() > 300; }});
    // No result can be polled after the refusal, so the condition just gives the dialog 300 ms to
    // show it.
    list.append({QStringLiteral("34c_shared_database_password_refused"),
                 [](ScreenshotTour&) {
                     if (passwordDialog())
                         passwordDialog()->refuse(ServerLogin::refusedSentence());
                 },
                 [](ScreenshotTour& t) { return t.elapsedInStepMs() > 300; }});
    list.append({QString(), [](ScreenshotTour& t) {
                     if (passwordDialog())
                         passwordDialog()->reject();
                     // Switched back before the banner checks again, or it would still be checking
                     // the server that does not answer.
                     DatabaseHelper::instance().useSharedDatabase(std::nullopt);
                     if (auto* banner = t.dashboard()->findChild<SharedStoreBanner*>())
                         banner->check();
                 }});
    return list;
}
