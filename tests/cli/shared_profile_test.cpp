// plix-cli processes on one profile, as a user runs them beside the desktop
// client: the keychain that will not keep the tokens, and several processes
// refreshing one session.
#include "cli_process.h"

#include "support/devserver_fixture.h"
#include "support/private_session_bus.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

const QString kEmail = QStringLiteral("ava@plix.test");

class SharedProfileTest : public ::testing::Test {
protected:
    PrivateSessionBus bus;
    DevServerFixture server{{.tokenTtl = u"60s"_s, .seedDemo = true}};
    CliHarness cli;
    QString profile;

    void SetUp() override {
        ASSERT_FALSE(bus.address().isEmpty());
        cli.useSessionBus(bus.address());
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        profile = cli.home() + u"/profile"_s;
    }

    QStringList arguments(const QStringList &command) const {
        return QStringList{u"--api-origin"_s, server.origin().toString(), u"--ws-url"_s,
                           server.origin().toString().replace(u"http:"_s, u"ws:"_s) + u"/ws"_s, u"--profile"_s,
                           profile}
             + command;
    }

    CliResult run(const QStringList &command) const { return cli.run(arguments(command)); }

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
    EXPECT_EQ(QFile::permissions(profile + u"/secrets.json"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    const CliResult whoami = run({u"whoami"_s});
    EXPECT_EQ(whoami.exitCode, 0) << whoami.err.toStdString();
    EXPECT_EQ(whoami.out.trimmed(), userNo);
}

} // namespace
} // namespace plix::test
