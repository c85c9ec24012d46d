/*
 * Checks which addresses may replace the built-in ones and where they are read from.
 * acceptApiOrigin and acceptWsUrl return the accepted text or std::nullopt, and
 * readRuntimeOverrides applies such checks to the command line and the process variables,
 * collecting a message for a refused address.
 */
#include "core/env/environment_overrides.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QProcessEnvironment>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

TEST(EnvironmentOverrides, PlainSchemesOnlyTowardsLoopback) {
    const struct {
        QString text;
        std::optional<QString> origin;
    } apiCases[] = {
        {u"https://api.example.test"_s, u"https://api.example.test"_s},
        {u"https://api.example.test/"_s, u"https://api.example.test"_s},
        {u"http://127.0.0.1:8080"_s, u"http://127.0.0.1:8080"_s},
        {u"http://localhost:9"_s, u"http://localhost:9"_s},
        {u"http://[::1]:9"_s, u"http://[::1]:9"_s},
        {u"http://api.example.test"_s, std::nullopt},
        {u"http://10.0.0.1"_s, std::nullopt},
        {u"ftp://127.0.0.1"_s, std::nullopt},
        {u"https://api.example.test/base"_s, std::nullopt},
        {u"https://user:pw@api.example.test"_s, std::nullopt},
        {u"not a url"_s, std::nullopt},
    };
    for (const auto &c : apiCases)
        EXPECT_EQ(acceptApiOrigin(c.text), c.origin) << c.text.toStdString();

    // Unlike an API origin, a realtime URL keeps its path.
    EXPECT_EQ(acceptWsUrl(u"wss://rt.example.test/ws"_s), u"wss://rt.example.test/ws"_s);
    EXPECT_EQ(acceptWsUrl(u"ws://127.0.0.1:8080/ws"_s), u"ws://127.0.0.1:8080/ws"_s);
    EXPECT_EQ(acceptWsUrl(u"ws://rt.example.test/ws"_s), std::nullopt);
    EXPECT_EQ(acceptWsUrl(u"https://rt.example.test/ws"_s), std::nullopt);
}

TEST(EnvironmentOverrides, CommandLineWinsOverVariablesAndRefusalsAreReported) {
    QCommandLineParser parser;
    addRuntimeOverrideOptions(parser);
    // The options must be added before parsing, or --api-origin would be unknown; the first list
    // entry is the program name.
    ASSERT_TRUE(parser.parse({u"plix"_s, u"--api-origin"_s, u"http://127.0.0.1:7000"_s}));
    QProcessEnvironment environment;
    // This address would be acceptable by itself, so the result below can come from precedence
    // alone.
    environment.insert(u"PLIX_API_ORIGIN"_s, u"https://ignored.example"_s);
    environment.insert(u"PLIX_WS_URL"_s, u"ws://remote.example/ws"_s);

    const RuntimeOverrides overrides = readRuntimeOverrides(parser, environment);
    EXPECT_EQ(overrides.addresses.apiBaseUrl, u"http://127.0.0.1:7000"_s);
    EXPECT_EQ(overrides.addresses.wsUrl, std::nullopt);
    // One error, for the plain ws address of a remote host; the outvoted API variable adds none.
    ASSERT_EQ(overrides.errors.size(), 1);
    EXPECT_TRUE(overrides.errors.first().contains(u"Realtime URL refused"_s));
}

} // namespace
} // namespace plix
