/*
 * Fills the dashboard's table of page factories and connects the details pages with the
 * calculator. A factory runs when the dashboard builds that page, so the file chooser, printer
 * source and account number are those of that moment, not of the installation. The second function
 * listens to the page stack and hands a medicine across: the stack is emptied, the calculator is
 * brought up, and the medicine goes to the page then shown.
 */
#include "app/dashboard_pages.h"

#include "app/main_dashboard.h"
#include "pages/calculator/calculate_page.h"
#include "pages/catalogue/edit_medicine_page.h"
#include "pages/catalogue/medicine_table_page.h"
#include "pages/report/receipts_report_page.h"
#include "pages/search/medication_page.h"
#include "pages/settings/settings_page.h"
#include "pages/update/instant_update_page.h"
#include "pages/update/price_list.h"
#include "pages/uses/uses_page.h"
#include "services/auth_storage.h"
#include "ui/parts/page_stack.h"

#include <QPointer>

namespace vantel {

// Index → page:
//   1 MedicineTablePage, 2 CalculatePage, 3 InstantUpdatePage(dashboard.instantUpdateCallback()),
//   4 PricesList(AuthStorage::instance().accountNumber()), 5 UsesPage, 6 ReceiptsReportPage,
//   7 SettingsPage (whose medicines with an unreadable price open the edit form); the pages that
//   save, open or print files get the dashboard's file chooser and printer source.
void installDashboardPages(MainDashboard& dashboard)
{
    dashboard.setPageFactory(1, [] { return new MedicineTablePage; });
    // The dashboard keeps this factory among its own members, so the captured reference does not
    // outlive what it points to.
    dashboard.setPageFactory(2, [&dashboard] {
        auto* page = new CalculatePage;
        page->setFileChooser(dashboard.fileChooser());
        page->setPrinterSource(dashboard.printerSource());
        return page;
    });
    dashboard.setPageFactory(3, [&dashboard] { return new InstantUpdatePage(dashboard.instantUpdateCallback()); });
    dashboard.setPageFactory(4, [] { return new PricesList(AuthStorage::instance().accountNumber()); });
    dashboard.setPageFactory(5, [] { return new UsesPage; });
    dashboard.setPageFactory(6, [&dashboard] {
        auto* page = new ReceiptsReportPage;
        page->setFileChooser(dashboard.fileChooser());
        page->setPrinterSource(dashboard.printerSource());
        return page;
    });
    dashboard.setPageFactory(7, [&dashboard] {
        auto* page = new SettingsPage;
        page->setFileChooser(dashboard.fileChooser());
        page->setMedicineEditor(&EditMedicinePage::open);
        return page;
    });
}

void installDetailsActions(MainDashboard& dashboard, PageStack& stack)
{
    constexpr int calculatorIndex = 2;
    QObject::connect(&stack, &PageStack::pagePushed, &dashboard, [&dashboard, &stack](QWidget* page) {
        // Other kinds of page pushed on the stack fail the cast and are left alone.
        auto* details = qobject_cast<MedicationPage*>(page);
        if (!details)
            return;
        // Guarded pointers, because the action runs later, when either object may be gone.
        QPointer<MainDashboard> board(&dashboard);
        QPointer<PageStack> pages(&stack);
        details->setAddToInvoice([board, pages](const MedicineModel& asked) {
            if (!board || !pages)
                return;
            const MedicineModel medicine = asked; // the list that holds it closes below
            // Popped pages go later: this runs inside the page that asked.
            while (pages->depth() > 0)
                pages->pop();
            // With the calculator already shown, skipping the call avoids another count and page
            // view.
            if (!qobject_cast<CalculatePage*>(board->currentPage()))
                board->selectPage(calculatorIndex);
            // Looked up again, since selectPage may just have built it; if another widget is
            // shown, nothing is added.
            if (auto* calculator = qobject_cast<CalculatePage*>(board->currentPage()))
                calculator->addToInvoice(medicine);
        });
    });
}

} // namespace vantel
