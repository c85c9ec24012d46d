/*
 * Runs raw JSON through the message, image, quote and media readers and separates damage that
 * refuses the input from damage that only costs a part of it. A broken required field throws
 * ValidationError, while broken optional parts are left out and the rest is kept. The image rules
 * are tested directly first and then through the records, quotes and media responses that embed
 * images. The tests share only the small parsing helper.
 */
#include "core/messages/message_schema.h"

#include "core/errors/error.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// A syntax error in the literal does not show up here: Qt then returns a null document, whose
// object is empty. A typo in a test's JSON therefore looks like a record with missing fields.
QJsonObject json(const char *text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// An unknown status is kept in two forms, as Unknown for the code and as the raw text beside it. A
// numeric time is taken as milliseconds since the epoch and stored as ISO text, so 0 must not be
// mistaken for a missing time.
TEST(MessageSchema, ReadsARecordLeniently) {
    const ImMessage m = readImMessage(json(R"({
        "messageId": "m1", "conversationId": "c", "conversationSeq": 3, "messageType": "TEXT",
        "clientMessageId": null, "displayStatus": "SHADOWED", "serverReceivedAt": 0,
        "reactions": [{"reactionTypeId": "like", "count": 1, "participants": []}, {"count": "x"}],
        "quotedMessage": {"quoteState": "AVAILABLE"}, "unknownField": 1})"));
    EXPECT_FALSE(m.clientMessageId) << "null reads as absent";
    EXPECT_EQ(m.displayStatus, DisplayStatus::Unknown);
    EXPECT_EQ(m.unknownDisplayStatus, u"SHADOWED"_s);
    EXPECT_EQ(m.serverReceivedAt, u"1970-01-01T00:00:00.000Z"_s);
    ASSERT_TRUE(m.reactions);
    EXPECT_EQ(m.reactions->size(), 1) << "a reaction that does not read is skipped";
    EXPECT_FALSE(m.quotedMessage) << "a quote without messageId is dropped";
}

// Each row breaks a single field, and the error must name that field. 9007199254740992 is 2^53,
// where a double can no longer tell neighbouring integers apart, so it is refused as a sequence
// number just like 1.5. The time 1e300 is a number but lies outside what a date can hold.
TEST(MessageSchema, RefusesBrokenRecordsWithAPath) {
    struct Row {
        const char *json;
        const char *path;
    };
    const Row rows[] = {
        {R"({"conversationId": "c", "conversationSeq": 1, "messageType": "TEXT"})", "messageId"},
        {R"({"messageId": "m", "conversationId": "c", "conversationSeq": 1.5, "messageType": "TEXT"})",
         "conversationSeq"},
        {R"({"messageId": "m", "conversationId": "c", "conversationSeq": 9007199254740992, "messageType": "TEXT"})",
         "conversationSeq"},
        {R"({"messageId": "m", "conversationId": "c", "conversationSeq": 1, "messageType": "TEXT",
             "serverReceivedAt": 1e300})", "serverReceivedAt"},
        {R"({"messageId": "m", "conversationId": "c", "conversationSeq": 1, "messageType": 5})", "messageType"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.json);
        try {
            readImMessage(json(row.json));
            // Reached only if the reader returns without throwing; otherwise such a row would pass
            // unnoticed. EXPECT_THROW would not do here, because the path of the caught error is
            // needed.
            ADD_FAILURE() << "read";
        } catch (const ValidationError &error) {
            EXPECT_EQ(error.path(), QString::fromLatin1(row.path));
        }
    }
}

// An image without a media id needs a URL that is not blank. With a media id it needs a state, and
// pending or ready also need a revision that is not negative. A state the reader does not know,
// such as "processing", reads as Unavailable and needs no revision. A URL is kept only for a ready
// image: the pending row supplies one and must still report none.
TEST(MessageSchema, Images) {
    struct Row {
        const char *json;
        bool valid;
        std::optional<ImageState> state;
        bool hasUrl;
    };
    const Row rows[] = {
        {R"({"url": " https://x "})", true, std::nullopt, true},
        {R"({"url": "  "})", false, std::nullopt, false},
        {R"({"mediaId": "a", "mediaRevision": 1})", false, std::nullopt, false},
        {R"({"mediaId": "a", "state": "ready", "mediaRevision": 1, "url": "https://x"})", true, ImageState::Ready, true},
        {R"({"mediaId": "a", "state": "pending", "mediaRevision": 1, "url": "https://x"})", true, ImageState::Pending,
         false},
        {R"({"mediaId": "a", "state": "processing", "url": "https://x"})", true, ImageState::Unavailable, false},
        {R"({"state": "pending", "mediaRevision": 1})", false, std::nullopt, false},
        {R"({"mediaId": "a", "state": "pending"})", false, std::nullopt, false},
        {R"({"mediaId": "a", "state": "ready", "mediaRevision": -1, "url": "https://x"})", false, std::nullopt, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.json);
        try {
            const ImImage image = readImImage(json(row.json));
            // Fails when a row marked invalid reads after all. Being an ASSERT, it leaves the
            // whole test, so the rows after it do not run.
            ASSERT_TRUE(row.valid);
            EXPECT_EQ(image.state, row.state);
            EXPECT_EQ(image.hasUrl(), row.hasUrl);
        } catch (const ValidationError &) {
            EXPECT_FALSE(row.valid);
        }
    }
    // The quote variant returns an empty optional for the same JSON that makes readImImage throw
    // in the table, so a bad image cannot take the quote down with it.
    EXPECT_FALSE(readQuotedImage(json(R"({"state": "pending", "mediaRevision": 1})")));
    EXPECT_TRUE(readQuotedImage(json(R"({"mediaId": "a", "state": "pending", "mediaRevision": 1})")));
}

// Differs from a full record in one point: an unknown sourceDisplayStatus is dropped instead of
// becoming Unknown. Parts are judged one by one, so the video survives its negative width, and the
// duration given as the string "20" reads as the number 20.
TEST(MessageSchema, QuotesDropInvalidParts) {
    const ImQuotedMessage q = readImQuotedMessage(json(R"({
        "messageId": "t", "quoteState": "AVAILABLE", "sourceDisplayStatus": "NEW_STATUS",
        "shareCardPreview": {"senderName": "A"}, "video": {"url": "https://v", "width": -1, "durationMs": "20"},
        "image": {"mediaId": "a", "state": "ready", "mediaRevision": 1}})"));
    EXPECT_FALSE(q.sourceDisplayStatus);
    EXPECT_FALSE(q.shareCardPreview);
    ASSERT_TRUE(q.video);
    EXPECT_FALSE(q.video->width);
    EXPECT_EQ(q.video->durationMs, 20);
    EXPECT_FALSE(q.image) << "a ready image without a URL does not read";
}

TEST(MessageSchema, IncomingImagePayloadAndMediaForms) {
    const ImMessage m = readImMessage(json(R"({
        "messageId": "m", "conversationId": "c", "conversationSeq": 1, "messageType": "IMAGE",
        "displayPayload": {"image": {"mediaId": "a", "state": "pending", "mediaRevision": 2}}})"));
    ASSERT_TRUE(m.payloadImage);
    EXPECT_EQ(m.payloadImage->mediaRevision, 2);
    const ImMessage broken = readImMessage(json(R"({
        "messageId": "m", "conversationId": "c", "conversationSeq": 1, "messageType": "IMAGE",
        "displayPayload": {"image": {"state": "pending"}}})"));
    EXPECT_FALSE(broken.payloadImage) << "an invalid payload leaves the record without an image";

    const ImMediaChangedNotice notice =
        readImMediaChangedNotification(json(R"({"messageId": "m", "mediaChanged": {"mediaId": "a", "mediaRevision": 3}})"));
    EXPECT_EQ(notice.mediaRevision, 3);
    // Unlike the broken payload above, a notice that does not read throws, as there is no wider
    // record to keep.
    EXPECT_THROW(readImMediaChangedNotification(json(R"({"messageId": "m", "mediaChanged": {"mediaId": ""}})")),
                 ValidationError);
    // An unavailable image reads without a revision, which a pending or ready one could not.
    const QList<MediaUpdate> media = readImMessageMediaResponse(
        json(R"({"items": [{"messageId": "m", "image": {"mediaId": "a", "state": "unavailable"}}]})"));
    ASSERT_EQ(media.size(), 1);
    EXPECT_EQ(media[0].image.state, ImageState::Unavailable);
}

} // namespace
} // namespace plix
