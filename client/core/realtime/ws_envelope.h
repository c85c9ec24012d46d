#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// The JSON frame of the realtime line and the records it carries. Readers
// return nullopt for input that does not have the expected shape; optional
// string fields are null QStrings when absent or null on the wire.
namespace plix {

struct WsEnvelope {
    QString type;
    QString msgId;
    QString ackId;
    QString connectionId;
    std::optional<double> ts;
    std::optional<double> version;
    QString event;                            // payload.event
    QJsonValue data = QJsonValue::Undefined;  // payload.data
};

// One received text message; nullopt when it is not a JSON object with a
// string `type` and well-typed optional fields.
std::optional<WsEnvelope> readWsEnvelope(const QString &text);

struct WsReadyData {
    QString userId;
    QString identityId; // a string or a number on the wire
    QString podId;
    QStringList subscriptions;
    QJsonValue heartbeatIntervalMs = QJsonValue::Undefined;
};
std::optional<WsReadyData> readWsReadyData(const QJsonValue &data);

struct WsAckData {
    QString messageId;
    std::optional<qint64> seq;
    std::optional<qint64> ts;
};
std::optional<WsAckData> readWsAckData(const QJsonValue &data);

struct WsNackData {
    QString code;
    QString message;
};
std::optional<WsNackData> readWsNackData(const QJsonValue &data);

// The AI companion's change signal carries an empty object and nothing else.
bool isBigOctopusChangedData(const QJsonValue &data);

// Frames the client writes. `ts` is wall-clock milliseconds.
QString writeEventFrame(const QString &msgId, qint64 ts, const QString &event, const QJsonValue &data);
QString writePingFrame(const QString &msgId, qint64 ts, quint64 sequence, const QString &appState);
QString writeAckFrame(const QString &msgId, qint64 ts, const QString &ackedMsgId);

} // namespace plix
