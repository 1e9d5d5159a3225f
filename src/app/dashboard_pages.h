#pragma once
// The one place where the dashboard's pages 1 to 7 are plugged in. Each page unit adds its
// factory here; an index without a factory shows a placeholder with the page title.

namespace vantel {

class MainDashboard;

void installDashboardPages(MainDashboard& dashboard);

} // namespace vantel
