#pragma once

#include <QtCore/QObject>

class QSocketNotifier;

namespace plix::shell {

// Turns SIGTERM and SIGINT into a normal quit on the event loop. The handler
// only writes a byte to a pipe; everything else happens in `quitRequested`.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

signals:
    void quitRequested(int signal);

private:
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace plix::shell
