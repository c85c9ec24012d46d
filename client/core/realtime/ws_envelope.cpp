/*
 * Translates between the line's JSON text and typed records. readWsEnvelope checks the outer frame
 * and lifts `event` and `data` out of the payload; `data` stays raw until the reader for that kind
 * of record takes it. In all readers an absent or null optional field is accepted, while one of
 * the wrong type rejects the whole record. The writers build version 1 frames and share one
 * compact serializer.
 */
#include "core/realtime/ws_envelope.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonParseError>

#include <cmath>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Up to here a double holds each whole number exactly; above it neighbours merge, as 2^53 + 1
// reads back as 2^53.
constexpr double kMaxSafeInteger = 9007199254740991.0; // 2^53 - 1

// A missing key reads as Undefined and an explicit null as Null; the readers treat both alike.
bool isAbsent(const QJsonValue &value) {
    return value.isUndefined() || value.isNull();
}

// Reads an optional string field into `out`; false when it has another type.
bool readOptionalString(const QJsonObject &object, QLatin1StringView key, QString &out) {
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

// True means "acceptable", not "present": an absent field also returns true and leaves `out`
// unset.
bool readOptionalNumber(const QJsonObject &object, QLatin1StringView key, std::optional<double> &out) {
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return true;
    if (!value.isDouble())
        return false;
    out = value.toDouble();
    return true;
}

// Accepts 12 and 12.0 as 12, but refuses 12.5 and 9007199254740992, which lies one past the limit.
bool readOptionalInteger(const QJsonObject &object, QLatin1StringView key, std::optional<qint64> &out) {
    std::optional<double> number;
    if (!readOptionalNumber(object, key, number))
        return false;
    if (!number)
        return true;
    const double v = *number;
    // The range test has to come before the cast, because converting a double that does not fit
    // into qint64 is undefined behaviour.
    if (!std::isfinite(v) || std::floor(v) != v || std::fabs(v) > kMaxSafeInteger)
        return false;
    out = qint64(v);
    return true;
}

QString writeFrame(QJsonObject frame) {
    return QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}

} // namespace

std::optional<WsEnvelope> readWsEnvelope(const QString &text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Valid JSON with an array at the top is refused as well.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    const QJsonValue type = object.value("type"_L1);
    if (!type.isString())
        return std::nullopt;

    WsEnvelope frame;
    frame.type = type.toString();
    if (!readOptionalString(object, "msgId"_L1, frame.msgId) || !readOptionalString(object, "ackId"_L1, frame.ackId)
        || !readOptionalString(object, "connectionId"_L1, frame.connectionId)
        || !readOptionalNumber(object, "ts"_L1, frame.ts) || !readOptionalNumber(object, "version"_L1, frame.version))
        return std::nullopt;

    const QJsonValue payload = object.value("payload"_L1);
    // A frame without a payload is still valid; `event` stays a null string and `data` Undefined.
    if (isAbsent(payload))
        return frame;
    if (!payload.isObject())
        return std::nullopt;
    const QJsonObject payloadObject = payload.toObject();
    if (!readOptionalString(payloadObject, "event"_L1, frame.event))
        return std::nullopt;
    // Taken with any type, or Undefined when missing; judging its shape is left to the reader of
    // that record.
    frame.data = payloadObject.value("data"_L1);
    return frame;
}

std::optional<WsReadyData> readWsReadyData(const QJsonValue &data) {
    if (!data.isObject())
        return std::nullopt;
    const QJsonObject object = data.toObject();
    WsReadyData ready;
    // The two heartbeat numbers are read only to check their type, so the parsed values are
    // dropped.
    std::optional<double> ignored;
    if (!readOptionalString(object, "userId"_L1, ready.userId) || !readOptionalString(object, "podId"_L1, ready.podId)
        || !readOptionalNumber(object, "heartbeatIntervalMs"_L1, ignored)
        || !readOptionalNumber(object, "heartbeatTimeoutMs"_L1, ignored))
        return std::nullopt;
    // Kept as raw JSON, so that an absent or null interval can still be told from a number when
    // the ping period is chosen with its default and bounds.
    ready.heartbeatIntervalMs = object.value("heartbeatIntervalMs"_L1);

    const QJsonValue identity = object.value("identityId"_L1);
    if (identity.isString())
        ready.identityId = identity.toString();
    else if (identity.isDouble())
        ready.identityId = QString::number(identity.toDouble(), 'g', 17);
    else if (!isAbsent(identity))
        return std::nullopt;

    const QJsonValue subscriptions = object.value("subscriptions"_L1);
    if (subscriptions.isArray()) {
        for (const QJsonValue &item : subscriptions.toArray()) {
            // One item that is not a string rejects the whole record rather than leaving a
            // shortened list.
            if (!item.isString())
                return std::nullopt;
            ready.subscriptions << item.toString();
        }
    } else if (!isAbsent(subscriptions)) {
        return std::nullopt;
    }
    return ready;
}

std::optional<WsAckData> readWsAckData(const QJsonValue &data) {
    if (!data.isObject())
        return std::nullopt;
    const QJsonObject object = data.toObject();
    WsAckData ack;
    // All three fields are optional, so an empty object gives an ack with a null messageId and no
    // numbers.
    if (!readOptionalString(object, "messageId"_L1, ack.messageId) || !readOptionalInteger(object, "seq"_L1, ack.seq)
        || !readOptionalInteger(object, "ts"_L1, ack.ts))
        return std::nullopt;
    return ack;
}

std::optional<WsNackData> readWsNackData(const QJsonValue &data) {
    if (!data.isObject())
        return std::nullopt;
    const QJsonObject object = data.toObject();
    const QJsonValue code = object.value("code"_L1);
    // Unlike the fields of an ack, `code` is required: a nack without it gives nothing.
    if (!code.isString())
        return std::nullopt;
    WsNackData nack;
    nack.code = code.toString();
    if (!readOptionalString(object, "message"_L1, nack.message))
        return std::nullopt;
    return nack;
}

// An object with even one key fails, as do null and Undefined.
bool isBigOctopusChangedData(const QJsonValue &data) {
    return data.isObject() && data.toObject().isEmpty();
}

QString writeEventFrame(const QString &msgId, qint64 ts, const QString &event, const QJsonValue &data) {
    // Undefined `data` drops its key from the payload, whereas null is written as null. Wall-clock
    // milliseconds are far below 2^53, so `ts` loses nothing as a double.
    return writeFrame({{"version"_L1, 1},
                       {"type"_L1, u"event"_s},
                       {"msgId"_L1, msgId},
                       {"ts"_L1, double(ts)},
                       {"payload"_L1, QJsonObject{{"event"_L1, event}, {"data"_L1, data}}}});
}

QString writePingFrame(const QString &msgId, qint64 ts, quint64 sequence, const QString &appState) {
    // The sequence travels as text because a quint64 can exceed what a JSON number read as a
    // double holds exactly.
    const QJsonObject data{{"sequence"_L1, QString::number(sequence)}, {"appState"_L1, appState}};
    return writeFrame({{"version"_L1, 1},
                       {"type"_L1, u"ping"_s},
                       {"msgId"_L1, msgId},
                       {"ts"_L1, double(ts)},
                       {"payload"_L1, QJsonObject{{"data"_L1, data}}}});
}

// `msgId` identifies this frame itself; the message being acknowledged goes into
// payload.data.messageId, the same place readWsAckData looks.
QString writeAckFrame(const QString &msgId, qint64 ts, const QString &ackedMsgId) {
    return writeFrame({{"version"_L1, 1},
                       {"type"_L1, u"ack"_s},
                       {"msgId"_L1, msgId},
                       {"ts"_L1, double(ts)},
                       {"payload"_L1, QJsonObject{{"data"_L1, QJsonObject{{"messageId"_L1, ackedMsgId}}}}}});
}

} // namespace plix
