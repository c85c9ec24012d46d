#pragma once

#include "core/async/abort_signal.h"
#include "shell/signin/callback_request.h"

#include <QCoro/QCoroTask>
#include <QtNetwork/QTcpServer>

#include <memory>
#include <optional>

class QTcpSocket;

namespace plix {
class Clock;
}

namespace plix::shell {

// The one-shot HTTP listener a flow's redirect comes back to: 127.0.0.1 only,
// a port the system picks, one request at a time in the order accepted. It
// lives as long as its flow.
class CallbackListener {
public:
    explicit CallbackListener(Clock &clock);
    ~CallbackListener();

    // False when it cannot be bound.
    bool open();
    // "127.0.0.1:<port>", what the Host header must say.
    QString host() const;

    // Answers every request until one ends the wait (a code, a refusal, a
    // provider error) and gives that. Throws CommandError "listener_failed"
    // when accepting fails.
    QCoro::Task<CallbackOutcome> waitForCallback(QString callbackPath, QString state, AbortSignal signal);

private:
    QCoro::Task<std::unique_ptr<QTcpSocket>> nextConnection(AbortSignal signal);
    QCoro::Task<std::optional<QByteArray>> readHead(QTcpSocket &socket, AbortSignal signal);
    QCoro::Task<> answer(QTcpSocket &socket, QByteArray text, AbortSignal signal);

    Clock &clock_;
    QTcpServer server_;
};

} // namespace plix::shell
