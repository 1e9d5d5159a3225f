#include "app/dashboard_pages.h"

#include "app/main_dashboard.h"

// Index → page:
//   1 MedicineTablePage, 2 CalculatePage, 3 InstantUpdatePage(dashboard.instantUpdateCallback()),
//   4 PricesList(AuthStorage::instance().accountNumber()), 5 UsesPage, 6 ReceiptsReportPage,
//   7 SettingsPage.
// Example: dashboard.setPageFactory(2, [] { return new CalculatePage; });
void installDashboardPages(MainDashboard& dashboard)
{
    Q_UNUSED(dashboard);
}
