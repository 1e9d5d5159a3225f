#include "util/debug_log.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace vantel {

namespace debuglog {

namespace {

QMutex mutex;
QtMessageHandler previousHandler = nullptr;
bool capturing = false;
QStringList captured;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        QMutexLocker lock(&mutex);
        if (capturing)
            captured.append(message);
    }
    // Output stays Qt's own (stderr, or the debugger on Windows), or the test runner's.
    if (previousHandler) {
        previousHandler(type, context, message);
    } else {
        const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
    }
}

} // namespace

void install()
{
    // Installing again is harmless and puts the handler back on top when another one (the test
    // runner's) was installed after it.
    QMutexLocker lock(&mutex);
    const QtMessageHandler previous = qInstallMessageHandler(handler);
    if (previous != handler)
        previousHandler = previous;
}

void write(const QString& line) { qDebug().noquote() << line; }

void startCapture()
{
    install();
    QMutexLocker lock(&mutex);
    capturing = true;
    captured.clear();
}

QStringList take()
{
    QMutexLocker lock(&mutex);
    QStringList lines;
    lines.swap(captured);
    return lines;
}

} // namespace debuglog

} // namespace vantel
