#pragma once

#include <QtCore/QObject>

class QSocketNotifier;

namespace plix::cli {

// While it exists, SIGINT and SIGTERM end a long-running command cleanly
// instead of killing the process: the handler only writes a byte to a socket
// pair, and `stopRequested` is emitted on the event loop. One at a time.
class StopSignals final : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

signals:
    void stopRequested();

private:
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace plix::cli
