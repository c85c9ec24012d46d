// `watch` on the real binary: what the service pushes arrives as lines while
// it runs, and it ends cleanly on --for or on SIGTERM.
#include "cli_process.h"

#include "support/await.h"
#include "support/devserver_fixture.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

// The limit for one wait, not for a whole test; it is spent in full only when the line never comes
// while the process keeps running.
constexpr int kLineDeadlineMs = 15'000;

class CliWatchTest : public ::testing::Test {
protected:
    DevServerFixture server{{.seedDemo = true}};
    CliHarness cli;
    QStringList options;
    QString userNo;

    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        // Login and watch both get these options, so the watch finds the session that the login
        // stored in the profile.
        options = {u"--api-origin"_s, server.origin().toString(),
                   u"--ws-url"_s,     server.origin().toString().replace(u"http:"_s, u"ws:"_s) + u"/ws"_s,
                   u"--profile"_s,    cli.home() + u"/profile"_s};
        const CliResult login = cli.run(options + QStringList{u"login"_s, u"--email"_s, u"ava@plix.test"_s, u"--code"_s,
                                                              DevServerFixture::kFixedOtp});
        ASSERT_EQ(login.exitCode, 0) << login.err.toStdString();
        // Kept because push() and postMessage() name the user by this number, not by the email
        // address.
        userNo = login.out.trimmed();
    }
};

// Reads a running process's standard output line by line.
class LineReader {
public:
    // Keeps a reference, so the process must outlive the reader.
    explicit LineReader(QProcess &process) : process_(process) {}

    // The next line that holds `needle`, skipping others; empty on time-out.
    QString waitFor(const QString &needle) {
        // Stays empty unless a line matches, and so carries the result; what waitUntil() returns
        // is not needed.
        QString found;
        waitUntil(
            [&] {
                // Takes complete lines only. Half a JSON line stays in the process's buffer until
                // its newline arrives, so a caller never parses a fragment.
                while (process_.canReadLine()) {
                    const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                    // Skipped lines are recorded too, but they are consumed: a later waitFor()
                    // cannot find them. Calls must therefore follow the order in which the lines
                    // are printed.
                    seen_ << line;
                    if (line.contains(needle)) {
                        // Returning here leaves the lines after the match in the buffer for the
                        // next call.
                        found = line;
                        return true;
                    }
                }
                // Once the process has ended and no full line is left, nothing more can match, so
                // the wait stops at once and does not run to its deadline.
                return process_.state() == QProcess::NotRunning && !process_.canReadLine();
            },
            kLineDeadlineMs);
        return found;
    }
    const QStringList &seen() const { return seen_; }

private:
    QProcess &process_;
    QStringList seen_;
};

TEST_F(CliWatchTest, PushedEventsArriveAsJsonLinesAndSigtermEndsItCleanly) {
    const auto watch = cli.start(options + QStringList{u"watch"_s, u"--json"_s, u"--show-text"_s});
    ASSERT_TRUE(watch->waitForStarted());
    LineReader lines(*watch);
    // The push must wait for the ready line; before that the service may have no connection to
    // deliver it to.
    ASSERT_FALSE(lines.waitFor(u"\"status\":\"ready\""_s).isEmpty()) << lines.seen().join(u'\n').toStdString();

    ASSERT_EQ(server.push(userNo, u"im.outbox"_s,
                          QJsonObject{{u"eventType"_s, u"MESSAGE_ACCEPTED"_s}, {u"conversationId"_s, u"c-pushed"_s}}),
              1);
    // Comparing the whole object also proves that no further fields are printed. If the line never
    // came, parsing the empty string gives an empty object and the comparison fails.
    const QJsonObject pushed = QJsonDocument::fromJson(lines.waitFor(u"c-pushed"_s).toUtf8()).object();
    EXPECT_EQ(pushed, (QJsonObject{{u"kind"_s, u"event"_s},
                                   {u"event"_s, u"im.outbox"_s},
                                   {u"eventType"_s, u"MESSAGE_ACCEPTED"_s},
                                   {u"conversationId"_s, u"c-pushed"_s}}));

    ASSERT_EQ(server.push(userNo, u"reminder.updated"_s, QJsonObject{{u"conversationId"_s, u"c-reminded"_s}}), 1);
    EXPECT_FALSE(lines.waitFor(u"c-reminded"_s).isEmpty());

    // A posted message carries its text, shown because --show-text was given.
    const QJsonObject message = server.postMessage(u"c3001"_s, userNo, u"see you\nat eight"_s);
    ASSERT_FALSE(message.isEmpty());
    // The needle stops before the line break because JSON writes it as an escape, which keeps the
    // event on one output line. Parsing turns it back into a real newline for the text check
    // below.
    const QJsonObject posted = QJsonDocument::fromJson(lines.waitFor(u"see you"_s).toUtf8()).object();
    EXPECT_EQ(posted[u"eventType"_s], u"MESSAGE_ACCEPTED"_s);
    EXPECT_EQ(posted[u"conversationId"_s], u"c3001"_s);
    EXPECT_EQ(posted[u"text"_s], u"see you\nat eight"_s);

    // On Unix terminate() sends SIGTERM. NormalExit with code 0 then shows that the process
    // handled the signal and was not killed by it.
    watch->terminate();
    ASSERT_TRUE(watch->waitForFinished(10'000));
    EXPECT_EQ(watch->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(watch->exitCode(), 0) << watch->readAllStandardError().toStdString();
    // Output buffered before the exit can still be read afterwards, so the closing line is looked
    // for last.
    EXPECT_FALSE(lines.waitFor(u"\"status\":\"closed\""_s).isEmpty());
}

TEST_F(CliWatchTest, ForEndsTheWatchAndTextLinesLeaveMessageTextsOut) {
    // The three seconds must cover connecting as well as the message posted below, as the option
    // is given at the start.
    const auto watch = cli.start(options + QStringList{u"watch"_s, u"--for"_s, u"3"_s});
    ASSERT_TRUE(watch->waitForStarted());
    LineReader lines(*watch);
    ASSERT_EQ(lines.waitFor(u"status ready"_s), u"status ready"_s) << lines.seen().join(u'\n').toStdString();
    ASSERT_FALSE(server.postMessage(u"c3001"_s, userNo, u"a private line"_s).isEmpty());
    // Equality with the whole line, not just a match on the event name, shows that nothing follows
    // the conversation id.
    EXPECT_EQ(lines.waitFor(u"im.outbox"_s), u"im.outbox MESSAGE_ACCEPTED c3001"_s);

    // It may have ended while its lines were read, and waitForFinished()
    // answers false for a process already ended.
    ASSERT_TRUE(waitUntil([&] { return watch->state() == QProcess::NotRunning; }, 15'000));
    EXPECT_EQ(watch->exitCode(), 0);
    EXPECT_EQ(lines.waitFor(u"status closed"_s), u"status closed"_s);
    // Checked after the closing line, so it covers everything printed up to then, including lines
    // that waitFor() skipped.
    EXPECT_FALSE(lines.seen().join(u'\n').contains(u"a private line"_s));
    // The wait for the ready line passed over this one; it can be checked only because seen()
    // keeps skipped lines.
    EXPECT_EQ(lines.seen().constFirst(), u"status connecting"_s);
}

// Another member's reaction reaches the watch as the message's reaction event.
TEST_F(CliWatchTest, AnotherMembersReactionArrivesAsItsEvent) {
    const auto watch = cli.start(options + QStringList{u"watch"_s, u"--json"_s, u"--show-text"_s});
    ASSERT_TRUE(watch->waitForStarted());
    LineReader lines(*watch);
    ASSERT_FALSE(lines.waitFor(u"\"status\":\"ready\""_s).isEmpty()) << lines.seen().join(u'\n').toStdString();

    // Ben signs in directly at the service, without a CLI profile; his token is needed to look up
    // the group and to react as him.
    const SignedInUser ben = server.signIn(u"ben@plix.test"_s);
    QString group;
    for (const QJsonValue &card : server.get(u"/api/spaces"_s, ben.accessToken).data().toArray()) {
        if (card[u"group"_s][u"title"_s].toString() == u"Ava & Ben"_s)
            group = card[u"group"_s][u"conversationId"_s].toString();
    }
    // Posted under Ava's number, so Ben's reaction is to somebody else's message.
    const QString message = server.postMessage(group, userNo, u"low tide at six"_s)[u"messageId"_s].toString();
    // Consumes the line for the post itself before the reaction is sent, so the two events are
    // taken in order.
    ASSERT_FALSE(lines.waitFor(u"low tide"_s).isEmpty());
    const DevResponse reacted = server.request("POST", u"/api/im/messages/"_s + message + u"/reactions/add"_s,
                                               QJsonObject{{u"reactionTypeId"_s, u"heart"_s}}, ben.accessToken);
    ASSERT_EQ(reacted.httpStatus, 200) << reacted.message().toStdString();
    const QJsonObject line = QJsonDocument::fromJson(lines.waitFor(u"MESSAGE_REACTIONS_UPDATED"_s).toUtf8()).object();
    EXPECT_EQ(line[u"conversationId"_s].toString(), group);
    // The reaction event carries the text of the message reacted to, which is printed here because
    // --show-text was given.
    EXPECT_EQ(line[u"text"_s].toString(), u"low tide at six"_s);
    watch->terminate();
    EXPECT_TRUE(watch->waitForFinished(kLineDeadlineMs));
}

} // namespace
} // namespace plix::test
