// plix-cli processes on one profile, as a user runs them beside the desktop
// client: the keychain that will not keep the tokens, and several processes
// refreshing one session.
#include "cli_process.h"

#include "support/await.h"
#include "support/devserver_fixture.h"
#include "support/private_session_bus.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

// The demo data must hold this address, since the tests sign in with it and the fixed code and
// never create an account.
const QString kEmail = QStringLiteral("ava@plix.test");

class SharedProfileTest : public ::testing::Test {
protected:
    PrivateSessionBus bus;
    // A 60 s access token lets a test expire it by advancing the server's clock 61'000 ms, with no
    // real waiting.
    DevServerFixture server{{.tokenTtl = u"60s"_s, .seedDemo = true}};
    CliHarness cli;
    QString profile;

    void SetUp() override {
        ASSERT_FALSE(bus.address().isEmpty());
        // This must come before the first CLI process starts, so that the processes look for a
        // keychain on the private bus and not on the developer's own session.
        cli.useSessionBus(bus.address());
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        // One path serves the whole test, so every process started through arguments() works on
        // the same stored session.
        profile = cli.home() + u"/profile"_s;
    }

    QStringList arguments(const QStringList &command) const {
        return QStringList{u"--api-origin"_s, server.origin().toString(), u"--ws-url"_s,
                           server.origin().toString().replace(u"http:"_s, u"ws:"_s) + u"/ws"_s, u"--profile"_s,
                           profile}
             + command;
    }

    CliResult run(const QStringList &command) const { return cli.run(arguments(command)); }

    // Counts exact path matches among the requests the server still remembers; each true
    // comparison adds 1. Call clearRequests() first to leave out earlier traffic.
    int requestsTo(const QString &path) {
        int count = 0;
        for (const QJsonValue &request : server.recentRequests())
            count += request[u"path"_s].toString() == path;
        return count;
    }

    // Returns the trimmed standard output, which the tests use as the user number. A gtest ASSERT
    // cannot be used in a function that returns a value, so a failed login is recorded and the
    // caller carries on with whatever was printed.
    QString login() const {
        const CliResult result =
            run({u"login"_s, u"--email"_s, kEmail, u"--code"_s, DevServerFixture::kFixedOtp});
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        return result.out.trimmed();
    }
};

TEST_F(SharedProfileTest, SigningInWithALockedKeychainKeepsTheTokensInThePrivateFile) {
    ASSERT_TRUE(bus.startFakeSecretService(u"locked"_s));
    const QString userNo = login();
    ASSERT_FALSE(userNo.isEmpty());
    EXPECT_EQ(tokensIn(profile).size(), 2);
    // For a file owned by the current user Qt reports both the Owner and the User bits, so mode
    // 0600 reads back as these four flags. Comparing for equality also rules out group and other
    // access.
    EXPECT_EQ(QFile::permissions(profile + u"/secrets.json"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    const CliResult whoami = run({u"whoami"_s});
    EXPECT_EQ(whoami.exitCode, 0) << whoami.err.toStdString();
    EXPECT_EQ(whoami.out.trimmed(), userNo);
}

TEST_F(SharedProfileTest, FiveProcessesRefreshingAtOnceShareOneRefreshAndStaySignedIn) {
    const QString userNo = login();
    ASSERT_TRUE(server.advanceClock(61'000)); // past the access token's lifetime
    // Drops the login's own requests, so the count below covers only the five processes.
    ASSERT_TRUE(server.clearRequests());

    std::vector<std::unique_ptr<QProcess>> processes;
    // All five start before any is waited for; waiting inside this loop would run them one after
    // another and never make them compete.
    for (int i = 0; i < 5; ++i)
        processes.push_back(cli.start(arguments({u"whoami"_s})));
    for (const auto &process : processes) {
        ASSERT_TRUE(process->waitForFinished(30'000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(process->readAllStandardOutput()).trimmed(), userNo);
    }
    EXPECT_EQ(requestsTo(u"/api/auth/refresh-access-token"_s), 1) << "the others took the stored tokens";

    const CliResult after = run({u"whoami"_s});
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
}

TEST_F(SharedProfileTest, AWatchSurvivesAnotherProcessRefreshingTheSession) {
    const QString userNo = login();
    const auto watch = cli.start(arguments({u"watch"_s, u"--json"_s}));
    QByteArray watched;
    // Reading drains the process's buffer, so the output is collected in `watched` and counted as
    // a whole. A reconnect therefore shows as a count of 2, not as another 1.
    const auto readyLines = [&] {
        watched += watch->readAllStandardOutput();
        return watched.count("\"status\":\"ready\"");
    };
    ASSERT_TRUE(waitUntil([&] { return readyLines() == 1; }, 15'000)) << watched.toStdString();

    // whoami refreshes; well after the service would take its old token
    // again, the watch's line drops and needs a fresh token of its own.
    ASSERT_TRUE(server.advanceClock(61'000));
    const CliResult whoami = run({u"whoami"_s});
    ASSERT_EQ(whoami.exitCode, 0) << whoami.err.toStdString();
    // The watch's first token is now 96 s old and expired, while the one whoami fetched is 35 s
    // old and still within its 60 s.
    ASSERT_TRUE(server.advanceClock(35'000));
    ASSERT_GE(server.closeSockets(userNo), 1);

    EXPECT_TRUE(waitUntil([&] { return readyLines() == 2; }, 30'000)) << watched.toStdString();
    EXPECT_EQ(watch->state(), QProcess::Running) << watch->readAllStandardError().toStdString();
    EXPECT_EQ(run({u"whoami"_s}).exitCode, 0) << "the profile is still signed in";
    watch->terminate();
    watch->waitForFinished(10'000);
}

} // namespace
} // namespace plix::test
