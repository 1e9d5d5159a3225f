#pragma once
// Which store the test profiles use: the desktop file, or (VANTEL_TEST_BACKEND=postgresql, the
// "_on_server" twins) a database of their own on the test server (test_profile.cpp).
#include <QString>
#include <QtGlobal>

inline bool onSharedDatabase() { return qEnvironmentVariable("VANTEL_TEST_BACKEND") == QLatin1String("postgresql"); }
