// The real binary against a private local service, used as a new user would:
// sign in with a code, look at the islands, survive an expired access token,
// sign out. Secrets never reach its output, even with --verbose.
#include "cli_process.h"

#include "support/devserver_fixture.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

const QString kEmail = QStringLiteral("ava@plix.test");

// Google Test builds a new fixture for each test, so each gets its own service, home and profile.
// Within a test the runs are separate processes that share a session only through the profile on
// disk.
class CliServiceTest : public ::testing::Test {
protected:
    // Tests step past this lifetime by moving the service's clock 61'000 ms, one second more than
    // the 60 s, instead of waiting.
    DevServerFixture server{{.tokenTtl = u"60s"_s, .seedDemo = true}};
    CliHarness cli;
    QString profile;
    QList<CliResult> results; // every run, for the secrets check

    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        profile = cli.home() + u"/profile"_s;
    }

    // The socket address is the origin with `http:` swapped for `ws:` and `/ws` appended. An
    // `https:` origin does not contain `http:`, so it would keep its scheme; this relies on a
    // plain http service.
    QStringList addresses() const {
        return {u"--api-origin"_s, server.origin().toString(), u"--ws-url"_s,
                server.origin().toString().replace(u"http:"_s, u"ws:"_s) + u"/ws"_s};
    }

    CliResult run(const QStringList &arguments, const QByteArray &input = {}) {
        // The addresses and profile go in front of the command's own arguments. Only runs made
        // here are recorded automatically; a test that calls cli.run itself has to append the
        // result for expectNoSecretsIn to see it.
        const CliResult result = cli.run(addresses() + QStringList{u"--profile"_s, profile} + arguments, input);
        results << result;
        return result;
    }

    // Returns what the tool printed, which is the user number. The check is EXPECT because Google
    // Test's ASSERT macros return void and cannot stand in a function that returns a value.
    QString login() {
        const CliResult result =
            run({u"login"_s, u"--email"_s, kEmail, u"--code"_s, DevServerFixture::kFixedOtp});
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        return result.out.trimmed();
    }

    // Counts exact path matches, each comparison adding 0 or 1. Tests call clearRequests first
    // where earlier traffic, such as the sign-in, must not count.
    int requestsTo(const QString &path) {
        int count = 0;
        for (const QJsonValue &request : server.recentRequests())
            count += request[u"path"_s].toString() == path;
        return count;
    }

    // Everything the tool printed so far, and the secrets it must not print.
    void expectNoSecretsIn(const QStringList &secrets) {
        // The match is by substring on both streams. An empty secret would be contained in any
        // output and fail the check, so the list must hold non-empty strings.
        for (const CliResult &result : results) {
            for (const QString &secret : secrets) {
                EXPECT_FALSE(result.out.contains(secret)) << result.out.toStdString();
                EXPECT_FALSE(result.err.contains(secret)) << result.err.toStdString();
            }
        }
    }
};

TEST_F(CliServiceTest, SignInListIslandsAndSignOutAsANewUserWould) {
    const QString userNo = login();
    ASSERT_FALSE(userNo.isEmpty());
    EXPECT_TRUE(QFile::exists(profile + u"/kv.sqlite3"_s));
    // Read while signed in, because logout empties the file and the secrets check at the end still
    // needs the values.
    const QStringList tokens = tokensIn(profile);
    ASSERT_EQ(tokens.size(), 2) << "access and refresh token, in the profile's private file without a keychain";

    const CliResult whoami = run({u"whoami"_s, u"--verbose"_s});
    EXPECT_EQ(whoami.exitCode, 0) << whoami.err.toStdString();
    EXPECT_EQ(whoami.out, userNo + u"\n"_s);

    const CliResult listed = run({u"islands"_s, u"--json"_s, u"--verbose"_s});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    const QStringList lines = linesOf(listed.out);
    ASSERT_EQ(lines.size(), 4) << listed.out.toStdString();
    qint64 previousActivity = std::numeric_limits<qint64>::max();
    QJsonObject ben;
    for (const QString &line : lines) {
        QJsonParseError error;
        const QJsonObject island = QJsonDocument::fromJson(line.toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        for (const QString &key : {u"spaceNo"_s, u"title"_s, u"conversationId"_s, u"unreadCount"_s, u"preview"_s,
                                   u"lastMessageAt"_s, u"pinned"_s, u"muted"_s, u"archived"_s, u"directAi"_s})
            EXPECT_TRUE(island.contains(key)) << key.toStdString() << " in " << line.toStdString();
        // Newest activity first, the private chat's messages included.
        qint64 activity = 0;
        // The later of the two times counts: an island last written to at 10:00 whose private chat
        // had a message at 10:05 ranks as 10:05.
        for (const QJsonValue &at : {island[u"lastMessageAt"_s], island[u"directAi"_s][u"lastMessageAt"_s]})
            activity = std::max(activity, QDateTime::fromString(at.toString(), Qt::ISODateWithMs).toMSecsSinceEpoch());
        EXPECT_LE(activity, previousActivity) << line.toStdString();
        previousActivity = activity;
        // If no title matches, `ben` stays empty, its counts read as 0 and the checks for 3 and 1
        // below fail.
        if (island[u"title"_s] == u"Ava & Ben"_s)
            ben = island;
    }
    EXPECT_EQ(ben[u"unreadCount"_s].toInt(), 3);
    EXPECT_EQ(ben[u"directAi"_s][u"unreadCount"_s].toInt(), 1);

    const CliResult text = run({u"islands"_s});
    EXPECT_EQ(linesOf(text.out).size(), 4);
    EXPECT_TRUE(text.out.contains(ben[u"spaceNo"_s].toString() + u"  Ava & Ben  [3 unread]  — "_s))
        << text.out.toStdString();

    ASSERT_TRUE(server.clearRequests());
    const CliResult logout = run({u"logout"_s, u"--verbose"_s});
    EXPECT_EQ(logout.exitCode, 0) << logout.err.toStdString();
    // The service heard of it before the tool exited.
    EXPECT_EQ(requestsTo(u"/api/auth/logout"_s), 1);
    const CliResult after = run({u"whoami"_s});
    EXPECT_EQ(after.exitCode, 1);
    EXPECT_TRUE(after.err.contains(u"not signed in"_s)) << after.err.toStdString();
    EXPECT_TRUE(tokensIn(profile).isEmpty());

    expectNoSecretsIn(tokens + QStringList{kEmail});
}

TEST_F(CliServiceTest, WhoamiAfterTheAccessTokenExpiredRefreshesOnceWithoutAnError) {
    const QString userNo = login();
    // At 61 s the 60 s access token is past its lifetime, while the refresh token must still work
    // for the run below to succeed.
    ASSERT_TRUE(server.advanceClock(61'000));
    ASSERT_TRUE(server.clearRequests());

    const CliResult first = run({u"whoami"_s});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(first.out.trimmed(), userNo);
    EXPECT_TRUE(first.err.isEmpty()) << first.err.toStdString();
    EXPECT_EQ(requestsTo(u"/api/auth/refresh-access-token"_s), 1);

    // The fresh token was kept: the next run needs no refresh.
    const CliResult second = run({u"whoami"_s});
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    // The list was not cleared between the runs, so a total still at 1 means the second run added
    // no refresh.
    EXPECT_EQ(requestsTo(u"/api/auth/refresh-access-token"_s), 1);
}

TEST_F(CliServiceTest, LogoutAfterTheAccessTokenExpiredEndsTheSessionAndSaysWhenTheServiceDidNotConfirm) {
    login();
    const QJsonObject tokens = storedTokens(profile);
    ASSERT_TRUE(server.advanceClock(61'000)); // past the access token's lifetime
    const CliResult logout = run({u"logout"_s});
    EXPECT_EQ(logout.exitCode, 0) << logout.err.toStdString();
    EXPECT_FALSE(logout.err.contains(u"did not confirm"_s)) << logout.err.toStdString();
    // Asking the service itself shows that the session ended there and not just in the profile: a
    // code of 0 would mean the refresh token still worked.
    const DevResponse refreshed = server.request("POST", u"/api/auth/refresh-access-token"_s,
                                                 QJsonObject{{u"refreshToken"_s, tokens[u"refreshToken"_s]}});
    EXPECT_EQ(refreshed.code(), 400) << "the session ended on the service";

    login();
    // With this fault logout gets a 503. The tool still signs out locally and exits 0, reporting
    // the unconfirmed end on standard error and as `revoked` false.
    ASSERT_TRUE(server.addFault({{u"pathPrefix"_s, u"/api/auth/logout"_s}, {u"httpStatus"_s, 503}, {u"code"_s, 50300}}));
    const CliResult unconfirmed = run({u"logout"_s, u"--json"_s});
    EXPECT_EQ(unconfirmed.exitCode, 0);
    EXPECT_TRUE(unconfirmed.err.contains(u"did not confirm"_s)) << unconfirmed.err.toStdString();
    // A missing key would read as undefined, which is not equal to false, so the field has to be
    // present.
    EXPECT_EQ(QJsonDocument::fromJson(unconfirmed.out.toUtf8())[u"revoked"_s], QJsonValue(false));
    EXPECT_EQ(run({u"whoami"_s}).exitCode, 1) << "signed out here all the same";
}

TEST_F(CliServiceTest, APinnedIslandComesFirstAndAServiceFailureShowsItsMessage) {
    login();
    const CliResult before = run({u"islands"_s, u"--json"_s});
    const QStringList lines = linesOf(before.out);
    ASSERT_EQ(lines.size(), 4);
    // The last island is the one to pin: it has to move past three others, so finding it first
    // cannot be the old order.
    const QJsonObject last = QJsonDocument::fromJson(lines.constLast().toUtf8()).object();

    // Pinned on another device: the service keeps the account's pins.
    const QString pinPath = u"/api/me/island-pins/"_s + last[u"conversationId"_s].toString();
    const DevResponse pin = server.request("PUT", pinPath, QJsonObject{{u"pinned"_s, true}, {u"expectedRevision"_s, 0}},
                                           storedTokens(profile)[u"accessToken"_s].toString());
    ASSERT_EQ(pin.code(), 0) << pin.message().toStdString();
    const CliResult pinned = run({u"islands"_s, u"--json"_s});
    ASSERT_EQ(pinned.exitCode, 0) << pinned.err.toStdString();
    const QJsonObject first = QJsonDocument::fromJson(linesOf(pinned.out).value(0).toUtf8()).object();
    EXPECT_EQ(first[u"spaceNo"_s], last[u"spaceNo"_s]);
    EXPECT_TRUE(first[u"pinned"_s].toBool());
    EXPECT_TRUE(run({u"islands"_s}).out.startsWith(last[u"spaceNo"_s].toString() + u"  "_s));

    ASSERT_TRUE(server.addFault({{u"pathPrefix"_s, u"/api/spaces"_s},
                                 {u"httpStatus"_s, 503},
                                 {u"code"_s, 50300},
                                 {u"message"_s, u"Islands are resting"_s}}));
    // Both commands are expected to fail, so whoami too depends on a path under `/api/spaces` and
    // cannot answer from the profile alone.
    for (const QString &command : {u"islands"_s, u"whoami"_s}) {
        const CliResult failed = run({command});
        EXPECT_EQ(failed.exitCode, 1) << command.toStdString();
        EXPECT_EQ(failed.err, u"plix-cli: Islands are resting\n"_s) << command.toStdString();
        EXPECT_TRUE(failed.out.isEmpty());
    }
}

TEST_F(CliServiceTest, WrongCodeFailsWithTheServiceMessageAndACodeCanComeFromStandardInput) {
    const CliResult wrong = run({u"login"_s, u"--email"_s, kEmail, u"--code"_s, u"123456"_s, u"--quiet"_s});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.startsWith(u"plix-cli: "_s)) << wrong.err.toStdString();
    // The prefix is 10 characters and trims to 9 when nothing follows, so this fails for an error
    // without a message.
    EXPECT_GT(wrong.err.trimmed().size(), u"plix-cli: "_s.size());
    EXPECT_EQ(run({u"whoami"_s}).exitCode, 1);

    // One code a minute per address on the service.
    ASSERT_TRUE(server.advanceClock(61'000));
    // Calls cli.run directly because the fixture's run would add --profile. Leaving out --code
    // makes the tool read the code from standard input, here ended by a newline.
    const CliResult piped = cli.run(addresses() + QStringList{u"login"_s, u"--email"_s, kEmail, u"--json"_s},
                                    DevServerFixture::kFixedOtp.toUtf8() + "\n");
    results << piped;
    ASSERT_EQ(piped.exitCode, 0) << piped.err.toStdString();
    const QJsonObject signedIn = QJsonDocument::fromJson(piped.out.toUtf8()).object();
    EXPECT_FALSE(signedIn[u"userNo"_s].toString().isEmpty()) << piped.out.toStdString();

    // Without --profile: the desktop client's own profile.
    EXPECT_TRUE(QFile::exists(cli.defaultProfileDir() + u"/kv.sqlite3"_s));
    const CliResult whoami = cli.run(addresses() + QStringList{u"whoami"_s});
    EXPECT_EQ(whoami.out.trimmed(), signedIn[u"userNo"_s].toString()) << whoami.err.toStdString();
    expectNoSecretsIn({DevServerFixture::kFixedOtp, kEmail});
}

} // namespace
} // namespace plix::test
