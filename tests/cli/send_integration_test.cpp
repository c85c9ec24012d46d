// plix-cli send against a private local service: the message id on success,
// the reason and status 1 otherwise, and a message kept by a failed run sent
// once, in order, by the next.
#include "send_test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

class CliSendTest : public ::testing::Test {
protected:
    SendServiceHarness h;
    QString conversation;

    void SetUp() override {
        ASSERT_TRUE(h.start()) << h.server.lastError().toStdString();
        ASSERT_TRUE(h.login(u"ava"_s));
        conversation = h.sharedConversation();
        ASSERT_FALSE(conversation.isEmpty());
    }
};

TEST_F(CliSendTest, PrintsTheMessageIdOnceTheServiceAcceptedTheText) {
    const CliResult sent = h.run(u"ava"_s, {u"send"_s, conversation, u"hello from the command line"_s});
    ASSERT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    EXPECT_TRUE(sent.out.trimmed().startsWith(u"m"_s)) << sent.out.toStdString();
    EXPECT_FALSE(sent.err.contains(u"hello"_s)) << "message texts are never logged";

    const CliResult piped = h.cli.run(h.argumentsFor(u"ava"_s, {u"send"_s, u"--stdin"_s, conversation, u"--json"_s}),
                                      "two\nlines\n");
    ASSERT_EQ(piped.exitCode, 0) << piped.err.toStdString();
    EXPECT_TRUE(piped.out.contains(u"clientMessageId"_s));
    const QStringList texts = h.storedTexts(conversation);
    EXPECT_EQ(texts.mid(texts.size() - 2), (QStringList{u"hello from the command line"_s, u"two\nlines"_s}));
}

TEST_F(CliSendTest, ARunThatFailedKeepsItsTextAndTheNextRunSendsItFirstAndOnce) {
    struct Case {
        const char *name;
        QJsonObject fault;
        const char *reason;
    };
    const QList<Case> cases = {
        // Twice: Qt's network stack sends a request again on its own when the
        // connection closed before an answer.
        {"answer lost after the service stored it",
         {{u"pathPrefix"_s, u"/api/im/messages/send"_s}, {u"dropAfterCommit"_s, true}, {u"times"_s, 2}}, "Network"},
        {"service failing",
         {{u"pathPrefix"_s, u"/api/im/messages/send"_s}, {u"httpStatus"_s, 503}, {u"code"_s, 50300}, {u"times"_s, 1}},
         "code 50300"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString first = u"first "_s + QString::fromUtf8(c.name);
        const QString second = u"second "_s + QString::fromUtf8(c.name);
        ASSERT_TRUE(h.server.addFault(c.fault));
        const CliResult failed = h.run(u"ava"_s, {u"send"_s, conversation, first});
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_TRUE(failed.err.contains(QString::fromUtf8(c.reason))) << failed.err.toStdString();
        EXPECT_TRUE(failed.err.contains(u"sent by the next run"_s)) << failed.err.toStdString();
        const CliResult next = h.run(u"ava"_s, {u"send"_s, conversation, second});
        EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
        const QStringList texts = h.storedTexts(conversation);
        EXPECT_EQ(texts.count(first), 1);
        EXPECT_EQ(texts.mid(texts.size() - 2), (QStringList{first, second}));
    }
    // With the service down the reason says so, and nothing is lost.
    h.server.stop();
    const CliResult down = h.run(u"ava"_s, {u"send"_s, conversation, u"while down"_s});
    EXPECT_EQ(down.exitCode, 1);
    ASSERT_TRUE(h.server.startAgain());
    ASSERT_EQ(h.run(u"ava"_s, {u"send"_s, conversation, u"back"_s}).exitCode, 0);
    const QStringList texts = h.storedTexts(conversation);
    EXPECT_EQ(texts.mid(texts.size() - 2), (QStringList{u"while down"_s, u"back"_s}));
}

} // namespace
} // namespace plix::test
