/*
 * Checks how the realtime socket's JSON frames are read and written. Text goes through
 * readWsEnvelope into a frame whose `data` stays raw JSON, and the readers for each kind of record
 * then accept or reject such a value. The writers are tested by a round trip: their output is read
 * back with the same readWsEnvelope, so a renamed field has to change on both sides.
 */
#include "core/realtime/ws_envelope.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace plix;
using namespace Qt::StringLiterals;

namespace {

// The value sits under "v" because QJsonDocument parses only an object or array at the top level,
// while cases also need a bare null. Text that fails to parse gives an undefined value and no
// error, so check the literal itself when adding a case that expects rejection.
QJsonValue json(const char *text) {
    return QJsonDocument::fromJson(QByteArray(text)).object().value("v"_L1);
}

} // namespace

TEST(WsEnvelope, AcceptsOnlyObjectsWithStringTypeAndWellTypedFields) {
    struct Case {
        const char *text;
        bool valid;
    };
    // Null counts as absent for the optional fields, and an unknown type is still a valid frame. A
    // field that is present with the wrong JSON type rejects the whole frame.
    const Case cases[] = {
        {R"({"type":"ready"})", true},
        {R"({"type":"event","msgId":null,"ts":null,"payload":null})", true},
        {R"({"type":"ack","payload":{"event":"ack","data":{"seq":1}}})", true},
        {R"({"type":"pong","payload":{"data":{}}})", true}, // no payload.event needed
        {R"({"type":"whatever","connectionId":"c1","version":1})", true},
        {R"(not json)", false},
        {R"(["type","ready"])", false},
        {R"({"type":1})", false},
        {R"({"msgId":"x"})", false},
        {R"({"type":"event","msgId":5})", false},
        {R"({"type":"event","ts":"soon"})", false},
        {R"({"type":"event","payload":"text"})", false},
        {R"({"type":"event","payload":{"event":7}})", false},
        {R"({"type":"ack","ackId":{}})", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readWsEnvelope(QString::fromUtf8(c.text)).has_value(), c.valid) << c.text;
}

TEST(WsEnvelope, ReadsEveryField) {
    const auto frame = readWsEnvelope(
        uR"({"version":1,"type":"event","msgId":"m1","ts":17,"connectionId":"c","ackId":"a",
             "payload":{"event":"im.outbox","data":[1,2]}})"_s);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->type, u"event");
    EXPECT_EQ(frame->msgId, u"m1");
    EXPECT_EQ(frame->ackId, u"a");
    EXPECT_EQ(frame->connectionId, u"c");
    EXPECT_EQ(frame->ts, 17);
    EXPECT_EQ(frame->version, 1);
    EXPECT_EQ(frame->event, u"im.outbox");
    EXPECT_EQ(frame->data, QJsonValue(QJsonArray{1, 2}));

    const auto bare = readWsEnvelope(uR"({"type":"ready"})"_s);
    ASSERT_TRUE(bare);
    // isNull() tells an absent field from an empty string, and isUndefined() tells absent data
    // from an explicit JSON null.
    EXPECT_TRUE(bare->msgId.isNull());
    EXPECT_TRUE(bare->event.isNull());
    EXPECT_TRUE(bare->data.isUndefined());
}

TEST(WsRecords, ReadyAckNackAndCompanionRecords) {
    const auto ready = readWsReadyData(
        json(R"({"v":{"userId":"u","identityId":42,"subscriptions":["a"],"heartbeatIntervalMs":40000}})"));
    ASSERT_TRUE(ready);
    // The id arrives as the number 42 and comes out as text.
    EXPECT_EQ(ready->identityId, u"42");
    EXPECT_EQ(ready->subscriptions, QStringList{u"a"_s});
    EXPECT_EQ(ready->heartbeatIntervalMs.toDouble(), 40000);
    EXPECT_FALSE(readWsReadyData(json(R"({"v":{"heartbeatIntervalMs":"fast"}})")));
    EXPECT_FALSE(readWsReadyData(json(R"({"v":{"subscriptions":[1]}})")));

    const auto ack = readWsAckData(json(R"({"v":{"messageId":"m","seq":9,"ts":100}})"));
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->seq, 9);
    EXPECT_EQ(ack->ts, 100);
    // A sequence must be a whole JSON number. The last number here is 2^53 + 1, which a double
    // cannot hold: it would round to 9007199254740992 and match a different sequence.
    EXPECT_FALSE(readWsAckData(json(R"({"v":{"seq":"9"}})")));
    EXPECT_FALSE(readWsAckData(json(R"({"v":{"seq":1.5}})")));
    EXPECT_FALSE(readWsAckData(json(R"({"v":{"seq":9007199254740993}})"))); // past 2^53 - 1
    EXPECT_FALSE(readWsAckData(json(R"({"v":null})")));

    const auto nack = readWsNackData(json(R"({"v":{"code":"FORBIDDEN","message":"no"}})"));
    ASSERT_TRUE(nack);
    EXPECT_EQ(nack->code, u"FORBIDDEN");
    EXPECT_FALSE(readWsNackData(json(R"({"v":{"message":"no code"}})")));

    // Only an empty object passes. QJsonValue::toObject() turns null into an empty object, so
    // testing for emptiness alone would let null through.
    EXPECT_TRUE(isBigOctopusChangedData(json(R"({"v":{}})")));
    EXPECT_FALSE(isBigOctopusChangedData(json(R"({"v":{"a":1}})")));
    EXPECT_FALSE(isBigOctopusChangedData(json(R"({"v":null})")));
}

TEST(WsFrames, WrittenFramesReadBack) {
    const auto event = readWsEnvelope(writeEventFrame(u"id1"_s, 5, u"game.channel.append"_s, QJsonObject{{"k"_L1, 1}}));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->type, u"event");
    EXPECT_EQ(event->version, 1);
    EXPECT_EQ(event->msgId, u"id1");
    EXPECT_EQ(event->ts, 5);
    EXPECT_EQ(event->event, u"game.channel.append");
    EXPECT_EQ(event->data.toObject().value("k"_L1).toInt(), 1);

    const auto ping = readWsEnvelope(writePingFrame(u"id2"_s, 6, 12, u"bg"_s));
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->type, u"ping");
    // The sequence goes in as the number 12 and is written as a string.
    EXPECT_EQ(ping->data.toObject().value("sequence"_L1), u"12"_s);
    EXPECT_EQ(ping->data.toObject().value("appState"_L1), u"bg"_s);

    const auto ack = readWsEnvelope(writeAckFrame(u"id3"_s, 7, u"server-1"_s));
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->type, u"ack");
    // An outgoing ack names its message in the payload's data, and the envelope's own ackId stays
    // absent.
    EXPECT_TRUE(ack->ackId.isNull());
    EXPECT_EQ(ack->data.toObject().value("messageId"_L1), u"server-1"_s);
}
