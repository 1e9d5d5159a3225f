#pragma once
// The start-up sequence, kept out of main() so that tests and tools run exactly the same steps.
#include <QStringList>
#include <functional>
#include <memory>

class QApplication;

namespace vantel {

class ServerKeyring;
class ServerLogin;
class VantelApp;

namespace startup {

// Names, version, window icon, Arabic translations, the ar_AE locale, right-to-left layout and the theme.
// Safe to call again: the translator is installed once.
void configureApplication(QApplication& app);

// Loads every .ttf and .otf font in `folder` for this run (configureApplication: the "fonts" folder
// beside the program, which the Windows program folder has); returns the families they brought.
QStringList loadFonts(const QString& folder);

// Loads the application state (before any window content exists) and reports the launch
// without waiting for it.
void startUp();
// The shared database when an address is set (VANTEL_DATABASE_URL or the preferences). Without
// a password in the address, the login that finds one (`keyring`, the system's when none is
// given), which asks at the counter over the window once it shows; it belongs to the
// application and is replaced at the next call.
ServerLogin* chooseDatabase(std::shared_ptr<ServerKeyring> keyring = {});

// Called once the window is shown, before the event loop runs: where a tool that drives the real
// program (the screenshot tour, the start-up probe) attaches itself. The product passes none.
using WindowShown = std::function<void(VantelApp& window)>;

// The whole program: framework, start-up, the window, the event loop.
int runApplication(int argc, char** argv, const WindowShown& onShown = {});

} // namespace startup

} // namespace vantel
