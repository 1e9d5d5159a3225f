#pragma once
// The start-up sequence, kept out of main() so that tests run exactly the same steps.

class QApplication;

namespace startup {

// Names, version, Arabic translations, the ar_AE locale, right-to-left layout and the theme.
// Safe to call again: the translator is installed once.
void configureApplication(QApplication& app);

// Loads the application state (before any window content exists) and reports the launch
// without waiting for it.
void startUp();

// The whole program: framework, start-up, the window, the event loop.
int runApplication(int argc, char** argv);

} // namespace startup
