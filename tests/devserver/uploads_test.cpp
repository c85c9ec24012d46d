// The local service's upload side: the signature endpoint, the form parser of
// its storage, the test switches, and the transcription route's refusals.
#include "devserver/upload_form.h"
#include "server_test.h"

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

// Checks the upload side at two levels. The form parser is called directly with hand-written
// bodies, one well formed and a table of broken ones, and needs no server. The signature and
// transcription routes are called over HTTP by a signed-in user from the shared fixture, first
// with a request that should work or a message that exists, then with variations that must each be
// refused with a particular status.
TEST(UploadFormTest, PartsAreReadInOrderAndBrokenBodiesRefused) {
    // The boundary is quoted, so the parser has to strip the quotes before looking for --b0 in the
    // body.
    const QByteArray type = "multipart/form-data; boundary=\"b0\"";
    // The file's bytes are not valid UTF-8 and contain a line starting with "-- b1". Only the full
    // delimiter may end a part, so a parser that stopped at a line break and two dashes would cut
    // the body short.
    const QByteArray good = "--b0\r\nContent-Disposition: form-data; name=\"key\"\r\n\r\na/b.jpg\r\n"
                            "--b0\r\nContent-Disposition: form-data; name=\"file\"; filename=\"b.jpg\"\r\n"
                            "Content-Type: image/jpeg\r\n\r\n\xFF\xD8\r\n-- b1\r\n--b0--\r\n";
    const auto parts = devserver::parseMultipartForm(type, good);
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 2);
    EXPECT_EQ(parts->at(0).name, "key");
    EXPECT_EQ(parts->at(0).body, "a/b.jpg");
    EXPECT_EQ(parts->at(1).fileName, "b.jpg");
    EXPECT_EQ(parts->at(1).contentType, "image/jpeg");
    EXPECT_EQ(parts->at(1).body, "\xFF\xD8\r\n-- b1");

    // The first three rows keep the good body and vary the content type; the rest keep the type
    // and break the body. "no end" drops the last 8 bytes, exactly the closing "--b0--" with its
    // line break. "part without head end" lacks the blank line between headers and content.
    const struct {
        const char *what;
        QByteArray type, body;
    } broken[] = {
        {"not multipart", "application/json", good},
        {"no boundary", "multipart/form-data", good},
        {"other boundary", "multipart/form-data; boundary=zz", good},
        {"no end", type, good.left(good.size() - 8)},
        {"part without name", type, "--b0\r\nContent-Disposition: form-data\r\n\r\nx\r\n--b0--"},
        {"part without head end", type, "--b0\r\nContent-Disposition: form-data; name=\"a\"\r\nx\r\n--b0--"},
        {"empty", type, ""},
    };
    for (const auto &c : broken)
        EXPECT_FALSE(devserver::parseMultipartForm(c.type, c.body)) << c.what;
}

class UploadRoutesTest : public DemoServerTest {
protected:
    // Signing in needs the server that the base SetUp provides. An empty userNo stops the test
    // here, before the object key check could compare against an empty name.
    void SetUp() override {
        DemoServerTest::SetUp();
        ava = server->signIn(u"ava@plix.test"_s);
        ASSERT_FALSE(ava.userNo.isEmpty());
    }
    SignedInUser ava;
};

TEST_F(UploadRoutesTest, SignaturesNeedAUserAKnownSceneAndAName) {
    // The trailing underscore is needed because `signed` is a C++ keyword.
    const DevResponse signed_ = server->get(u"/api/attachment/oss/signature?scene=message_image&fileName=a.jpg"_s,
                                            ava.accessToken);
    ASSERT_EQ(signed_.code(), 0) << signed_.message().toStdString();
    const QJsonObject form = signed_.data().toObject();
    // A missing or non-string field reads as an empty string, so this one check covers absent,
    // mistyped and blank values.
    for (const QString &field : {u"host"_s, u"objectKey"_s, u"policy"_s, u"signature"_s, u"accessKeyId"_s, u"signUrl"_s})
        EXPECT_FALSE(form.value(field).toString().isEmpty()) << field.toStdString();
    // Keys are grouped by scene and then by user, which keeps one user's uploads under their own
    // prefix.
    EXPECT_TRUE(form.value(u"objectKey"_s).toString().startsWith(u"message_image/"_s + ava.userNo + u"/"_s));
    // Names are reduced to safe characters in the key.
    const DevResponse odd = server->get(
        u"/api/attachment/oss/signature?scene=message_image&fileName=..%2F..%2Fetc%2Fpasswd"_s, ava.accessToken);
    // %2F decodes to a slash, so the requested name is ../../etc/passwd; no ".." may survive into
    // the key.
    EXPECT_FALSE(odd.data()[u"objectKey"_s].toString().contains(u".."_s));

    // Each request from here on differs from the working one in one respect: no token gives 401,
    // an unknown scene 400, a name that is only a space (%20) 400, and an unknown conversation
    // 404.
    EXPECT_EQ(server->get(u"/api/attachment/oss/signature?scene=message_image&fileName=a.jpg"_s).httpStatus, 401);
    EXPECT_EQ(server->get(u"/api/attachment/oss/signature?scene=wallpaper&fileName=a.jpg"_s, ava.accessToken)
                  .httpStatus,
              400);
    EXPECT_EQ(server->get(u"/api/attachment/oss/signature?scene=message_image&fileName=%20"_s, ava.accessToken)
                  .httpStatus,
              400);
    EXPECT_EQ(server->get(u"/api/attachment/oss/signature?scene=message_image&fileName=a.jpg&conversationId=c-nope"_s,
                          ava.accessToken)
                  .httpStatus,
              404);
    // The storage switch refuses the value "418" with 400. Sent through request() without a token
    // instead of dev(), the same route answers 403.
    EXPECT_EQ(server->dev("POST", u"/__dev/uploads"_s, QJsonObject{{u"storage"_s, u"418"_s}}).httpStatus, 400);
    EXPECT_EQ(server->request("POST", u"/__dev/uploads"_s, QJsonObject{}).httpStatus, 403);
}

TEST_F(UploadRoutesTest, TranscriptionIsOnlyForVoiceMessagesOfTheCallersConversations) {
    const QJsonArray cards = server->get(u"/api/spaces"_s, ava.accessToken).data().toArray();
    // Indexing a missing key yields an undefined value and in the end an empty string, so a
    // missing card is caught by the ASSERT below.
    const QString group = findByField(cards, u"group.title"_s, u"Ava & Ben"_s)[u"group"_s][u"conversationId"_s].toString();
    ASSERT_FALSE(group.isEmpty());
    // Ava may read this message, so the 400 that follows is about its kind, text instead of voice,
    // and not about access.
    const QString text = server->postMessage(group, ava.userNo, u"plain words"_s)[u"messageId"_s].toString();
    EXPECT_EQ(server->request("POST", u"/api/im/messages/"_s + text + u"/transcribe"_s, QJsonObject(),
                              ava.accessToken)
                  .httpStatus,
              400);
    EXPECT_EQ(server->request("POST", u"/api/im/messages/m-nope/transcribe"_s, QJsonObject(), ava.accessToken)
                  .httpStatus,
              404);
    ASSERT_TRUE(server->advanceClock(61'000));
    // The stranger gets 404 for a message that exists, the same answer as for an unknown id, so
    // the reply does not reveal that the message is there. Ava got 400 for the same id.
    const SignedInUser stranger = server->signIn(u"stranger@example.test"_s);
    EXPECT_EQ(server->request("POST", u"/api/im/messages/"_s + text + u"/transcribe"_s, QJsonObject(),
                              stranger.accessToken)
                  .httpStatus,
              404);
}

} // namespace
} // namespace plix::test
