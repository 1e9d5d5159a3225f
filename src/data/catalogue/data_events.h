#pragma once
// Tells the window's long-lived parts that the data under them changed as a whole (a restore), so
// they read their counts and lists again. Emitted on the UI thread by the page that did it.
#include <QObject>

namespace vantel {

class DataEvents : public QObject
{
    Q_OBJECT
public:
    static DataEvents& instance();

signals:
    void databaseReplaced();

private:
    DataEvents() = default;
};

} // namespace vantel
