// Runs the real program, started exactly as the product starts, and walks it through its pages,
// saving one PNG per state into the folder named on the command line:
//   vantel_screenshots <folder>
// Meant for a fresh temporary profile and a local price service (see run next to this file).
#include "screenshot_tour.h"

#include "app/main_dashboard.h"
#include "app/startup.h"
#include "app/vantel_app.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <cstdio>

using namespace vantel;

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    return startup::runApplication(argc, argv, [](VantelApp& window) {
        // Taken from the application's arguments, so that the folder name is decoded as Qt does.
        const QString folder = QCoreApplication::arguments().value(1);
        auto* tour = new ScreenshotTour(window.findChild<MainDashboard*>(), folder);
        // After the window's first show has finished.
        QTimer::singleShot(0, tour, &ScreenshotTour::start);
    });
}
