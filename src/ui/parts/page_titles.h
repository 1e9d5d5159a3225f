#pragma once
// The dashboard's page titles in sidebar order: the heading of each page and the name the
// analytics and the F1 sheet give it. Pages below the dashboard show their own from here.
#include <QStringList>

namespace vantel {

const QStringList& dashboardPageTitles();

} // namespace vantel
