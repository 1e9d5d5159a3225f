#pragma once
// The one place where the dashboard's pages 1 to 7 are plugged in. Each page unit adds its
// factory here; an index without a factory shows a placeholder with the page title.

namespace vantel {

class MainDashboard;
class PageStack;

void installDashboardPages(MainDashboard& dashboard);

// Every details page pushed on `stack` (the dashboard's) adds a medicine to the calculator's
// invoice: the pages over the dashboard close and the calculator, opened when another page was
// shown, takes the medicine as a click on its search result does.
void installDetailsActions(MainDashboard& dashboard, PageStack& stack);

} // namespace vantel
