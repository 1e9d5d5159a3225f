#pragma once
// The debug log: diagnostic lines in English. Installed as Qt's message handler; tests can
// capture what was written.
#include <QString>
#include <QStringList>

namespace vantel {

namespace debuglog {

// Installs the handler (stderr output as usual, plus capture when enabled).
void install();
// Writes one diagnostic line (qDebug-level).
void write(const QString& line);

// Tests: start capturing every line written through Qt's logging; take() returns and clears them.
void startCapture();
QStringList take();

} // namespace debuglog

} // namespace vantel
