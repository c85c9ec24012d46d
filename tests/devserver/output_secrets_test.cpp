// Nothing secret reaches the service's output: no token, no address, no
// phone number, and the code only on its own line.
#include "server_test.h"
#include "ws_test_client.h"

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

// Takes one server through email and phone sign-in, a token refresh, an unrequested code, a
// socket, a push and a lookup by address, then searches its captured output for the secrets used
// on the way. The values are collected from the replies as the run goes, so the search is for real
// tokens and not for patterns. Lines that show the sign-in code are checked separately, since they
// are allowed in one form.
class OutputSecretsTest : public DemoServerTest {};

TEST_F(OutputSecretsTest, OutputHasNoTokenAddressOrNumber) {
    const auto ava = server->signIn(u"ava@plix.test"_s);
    const auto refreshed = server->request("POST", u"/api/auth/refresh-access-token"_s,
                                           QJsonObject{{u"refreshToken"_s, ava.refreshToken}});
    // Number and code travel in the query string here, and the address below in a path, so a log
    // line that repeats request targets would give them away.
    server->request("POST", u"/api/auth/send-otp?phoneNumber=4155550134&areaCode=1"_s);
    const auto phone = server->request("POST", u"/api/auth/verify-otp?phoneNumber=4155550134&otp=000000&areaCode=1"_s);
    server->request("POST", u"/api/auth/verify-email-otp?email=nobody%40example.com&otp=111111"_s);
    WsTestClient socket;
    ASSERT_TRUE(socket.open(server->wsUrl(), ava.accessToken));
    ASSERT_TRUE(socket.waitForType(u"ready"_s));
    server->push(ava.userNo, u"x"_s);
    server->get(u"/api/people/ava%40plix.test"_s, ava.accessToken);
    // Reading starts after the stop, so lines written during shutdown are searched too.
    server->stop();

    const QString output = QString::fromUtf8(server->output());
    // Without this, an empty capture would pass the searches below.
    ASSERT_TRUE(output.contains(u"listening http://"_s));
    // The address is listed plain and percent-encoded, as it appears in the path. The shorter
    // number catches a mask that leaves more than the last four digits.
    const QStringList secrets{
        ava.accessToken,
        ava.refreshToken,
        refreshed.data().toObject().value(u"accessToken"_s).toString(),
        refreshed.data().toObject().value(u"refreshToken"_s).toString(),
        phone.data().toObject().value(u"accessToken"_s).toString(),
        u"ava@plix.test"_s,
        u"ava%40plix.test"_s,
        u"nobody@example.com"_s,
        u"4155550134"_s,
        u"5550134"_s,
        u"111111"_s,
    };
    for (const auto &secret : secrets) {
        // An empty string is contained in any text; stopping here shows that a sign-in or refresh
        // gave no token, instead of reporting a leak.
        ASSERT_FALSE(secret.isEmpty());
        EXPECT_FALSE(output.contains(secret)) << "found in output: " << secret.toStdString();
    }
    // The code appears only on its own line, with the target masked.
    for (const auto &line : output.split(u'\n')) {
        if (line.contains(DevServerFixture::kFixedOtp)) {
            EXPECT_TRUE(line.startsWith(u"code for "_s)) << line.toStdString();
        }
    }
    // The loop above would also pass if no code had been printed, so both masked lines are
    // required here.
    EXPECT_TRUE(output.contains(u"code for a***@p***.test: 000000"_s));
    EXPECT_TRUE(output.contains(u"code for +1 ******0134: 000000"_s));
}

} // namespace
} // namespace plix::test
