// Command-line options of plix-devserver.
#include "devserver/options.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

// Puts the program name in front, as parseOptions takes the whole argument list. The result is
// either the options or an exit with its code and text.
std::variant<ServerOptions, OptionsExit> parse(QStringList arguments) {
    arguments.prepend(u"plix-devserver"_s);
    return parseOptions(arguments);
}

TEST(OptionsTest, DurationsTakeUnits) {
    EXPECT_EQ(parseDurationMs(u"500ms"_s), 500);
    EXPECT_EQ(parseDurationMs(u"2s"_s), 2000);
    EXPECT_EQ(parseDurationMs(u"15m"_s), 900'000);
    EXPECT_EQ(parseDurationMs(u"1h"_s), 3'600'000);
    // A number without a unit counts as seconds.
    EXPECT_EQ(parseDurationMs(u"30"_s), 30'000);
    // -1 can mark failure because negative input is refused too. The last value would be about 3.6
    // * 10^18 ms, which a signed 64-bit integer could still hold, so the limit on length has to
    // lie below that.
    for (const auto &bad : {u""_s, u"-1s"_s, u"2d"_s, u"1.5s"_s, u"999999999999h"_s})
        EXPECT_EQ(parseDurationMs(bad), -1) << bad.toStdString();
}

TEST(OptionsTest, ReadsEveryOption) {
    // Durations are stored in milliseconds, so 5s is read back as 5000 and 1m as 60'000, while the
    // heartbeat and the buffer limit are plain numbers taken as they are.
    const auto parsed = parse({u"--listen"_s, u"127.0.0.1:8080"_s, u"--data"_s, u"/tmp/x"_s, u"--seed"_s, u"demo"_s,
                               u"--fixed-otp"_s, u"000000"_s, u"--admin-key"_s, u"secretkey"_s, u"--token-ttl"_s,
                               u"2s"_s, u"--heartbeat-ms"_s, u"1000"_s, u"--launch"_s, u"/tmp/launch.json"_s,
                               u"--header-timeout"_s, u"5s"_s, u"--idle-timeout"_s, u"1m"_s, u"--send-buffer-limit"_s,
                               u"65536"_s});
    // Must stop the test on failure, as std::get would throw on the other alternative.
    ASSERT_TRUE(std::holds_alternative<ServerOptions>(parsed));
    const auto &options = std::get<ServerOptions>(parsed);
    EXPECT_EQ(options.port, 8080);
    EXPECT_TRUE(options.address.isLoopback());
    EXPECT_EQ(options.dataDir, u"/tmp/x"_s);
    EXPECT_EQ(options.seed, u"demo"_s);
    EXPECT_EQ(options.fixedOtp, u"000000"_s);
    EXPECT_EQ(options.adminKey, u"secretkey"_s);
    EXPECT_EQ(options.tokenTtlMs, 2000);
    EXPECT_EQ(options.heartbeatMs, 1000);
    EXPECT_EQ(options.launchFile, u"/tmp/launch.json"_s);
    EXPECT_EQ(options.limits.headerTimeoutMs, 5000);
    EXPECT_EQ(options.limits.idleTimeoutMs, 60'000);
    EXPECT_EQ(options.limits.maxUnsentBytes, 65536);
}

TEST(OptionsTest, DefaultsToAFreeLoopbackPort) {
    const auto parsed = parse({});
    ASSERT_TRUE(std::holds_alternative<ServerOptions>(parsed));
    EXPECT_TRUE(std::get<ServerOptions>(parsed).address.isLoopback());
    // Port 0 leaves the choice to the system, so the real port is known only once the server
    // listens.
    EXPECT_EQ(std::get<ServerOptions>(parsed).port, 0);
}

TEST(OptionsTest, RefusesBadValuesWithUsage) {
    // Several values sit close to a limit: 70000 is above the highest port, 65535; the code has
    // five digits where six are accepted; 999 is one below the heartbeat accepted above. "0s" is a
    // well-formed duration, yet neither the token lifetime nor the header timeout may be zero.
    const std::vector<QStringList> bad{
        {u"--listen"_s, u"localhost"_s},    {u"--listen"_s, u"example.com:80"_s},
        {u"--listen"_s, u"127.0.0.1:70000"_s}, {u"--seed"_s, u"other"_s},
        {u"--fixed-otp"_s, u"12345"_s},     {u"--admin-key"_s, u"short"_s},
        {u"--token-ttl"_s, u"0s"_s},        {u"--heartbeat-ms"_s, u"999"_s},
        {u"--header-timeout"_s, u"0s"_s},   {u"--idle-timeout"_s, u"soon"_s},
        {u"--send-buffer-limit"_s, u"100"_s},
        {u"--unknown"_s},                   {u"stray"_s},
    };
    for (const auto &arguments : bad) {
        const auto parsed = parse(arguments);
        ASSERT_TRUE(std::holds_alternative<OptionsExit>(parsed)) << arguments.join(u' ').toStdString();
        // Wrong usage exits with 2 and a text that names the options; asking for help is no error
        // and exits with 0.
        EXPECT_EQ(std::get<OptionsExit>(parsed).exitCode, 2);
        EXPECT_TRUE(std::get<OptionsExit>(parsed).text.contains(u"--listen"_s));
    }
    const auto help = parse({u"--help"_s});
    ASSERT_TRUE(std::holds_alternative<OptionsExit>(help));
    EXPECT_EQ(std::get<OptionsExit>(help).exitCode, 0);
}

} // namespace
} // namespace plix::devserver
