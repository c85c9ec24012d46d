/*
 * Builds the token and server frames that realtime tests feed in, and records how a send ended.
 * The frame helpers put the type at the top level and event and data inside payload. observe turns
 * a result or an exception into plain SendOutcome fields, which a test reads after the event loop
 * has run.
 */
#pragma once

#include "core/errors/error.h"
#include "core/realtime/realtime_client.h"
#include "core/realtime/realtime_errors.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonObject>

#include <memory>
#include <optional>

namespace plix::test {

// Middle segment {"sub":"u1"}: a token the client accepts.
inline QString goodToken(const QString &signature = QStringLiteral("sig")) {
    return QStringLiteral("hdr.eyJzdWIiOiJ1MSJ9.") + signature;
}

inline QJsonObject readyFrame(const QJsonObject &data = {}) {
    return {{QStringLiteral("type"), QStringLiteral("ready")},
            {QStringLiteral("payload"), QJsonObject{{QStringLiteral("event"), QStringLiteral("ready")},
                                                    {QStringLiteral("data"), data}}}};
}

inline QJsonObject eventFrame(const QString &event, const QJsonValue &data, const QString &msgId = {}) {
    QJsonObject frame{{QStringLiteral("type"), QStringLiteral("event")},
                      {QStringLiteral("payload"), QJsonObject{{QStringLiteral("event"), event},
                                                              {QStringLiteral("data"), data}}}};
    // An empty id leaves the key out altogether, so the frame reads as one without an id.
    if (!msgId.isEmpty())
        frame.insert(QStringLiteral("msgId"), msgId);
    return frame;
}

inline QJsonObject answerFrame(const QString &type, const QString &ackId, const QJsonValue &data) {
    return {{QStringLiteral("type"), type},
            {QStringLiteral("ackId"), ackId},
            {QStringLiteral("payload"), QJsonObject{{QStringLiteral("event"), type}, {QStringLiteral("data"), data}}}};
}

// How one sendEvent ended, observed from a coroutine that awaits it.
struct SendOutcome {
    // Stays 0 while the send is pending, which tells a hanging send from a failed one.
    int settled = 0;
    std::optional<RealtimeAck> ack;
    QString errorName;
    QString errorMessage;
    QString nackCode;
};

// Holding the shared pointer by value keeps the outcome alive until the coroutine ends, even if
// the test has let go of it.
inline QCoro::Task<> observe(QCoro::Task<RealtimeAck> task, std::shared_ptr<SendOutcome> out) {
    try {
        out->ack = co_await std::move(task);
    } catch (const RealtimeNackError &error) {
        // This handler stands before the general one because handlers are tried in order and only
        // here is the code kept.
        out->errorName = error.name();
        out->errorMessage = error.message();
        out->nackCode = error.code();
    } catch (const Error &error) {
        out->errorName = error.name();
        out->errorMessage = error.message();
    }
    ++out->settled;
}

} // namespace plix::test
