#pragma once

#include <QObject>

class QSocketNotifier;

namespace tamb {

// Turns SIGTERM, SIGINT and SIGHUP into a signal on the main thread, so the application leaves
// its event loop normally and releases what it holds.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void terminationRequested();

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace tamb
