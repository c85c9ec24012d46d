/*
 * Exercises the session helpers as plain function calls, with no controller, store or network
 * involved. Inputs are JSON literals turned into objects, or tokens and login answers from the
 * shared test support, and results are mostly compared as whole values. Where many inputs share
 * one rule, a test walks a local table and streams the failing input into the message. Login data
 * passes through the reader first and the session builder second. The card tests go from merging
 * one pair of cards, through capping a list, to merging two lists by key.
 */
#include "core/env/api_response.h"
#include "core/schema/parse.h"
#include "core/session/auth_session.h"
#include "core/session/sign_in_rules.h"
#include "core/session/space_cards.h"
#include "session_test_support.h"
#include "support/qt_printers.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using test::tokenFor;
using test::tokenWithPayload;

// Text that does not parse, or whose root is not an object, gives an empty object instead of an
// error, so a mistyped literal surfaces only through the expectations that use it.
QJsonObject json(const char *text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

TEST(DecodeUserNo, ReadsOnlyANonEmptyStringSubjectOfAThreePartToken) {
    // The payload has 13 bytes, one more than a multiple of three, so plain toBase64() ends it
    // with two "=" signs. The base64Url helper would have dropped them, which is why this token is
    // put together by hand.
    const QString padded = u"h."_s + QString::fromLatin1(QByteArray(R"({"sub":"u-1"})").toBase64()) + u".s"_s;
    const struct {
        QString token;
        // The optional tells "no user" from an empty name: a subject of "" must give nullopt, not
        // an empty QString.
        std::optional<QString> userNo;
    } cases[] = {
        {tokenFor(u"10001"_s), u"10001"_s},
        {tokenWithPayload(R"({"sub":"ü-7"})"), u"ü-7"_s},  // UTF-8 payload
        {padded, u"u-1"_s},                                // padding is tolerated
        {tokenWithPayload(R"({"sub":"~~~~"})"), u"~~~~"_s}, // "-" in the payload
        {u"a.b"_s, std::nullopt},
        {tokenFor(u"1"_s) + u".extra"_s, std::nullopt},
        {tokenWithPayload(R"({"sub":12345})"), std::nullopt},
        {tokenWithPayload(R"({"sub":""})"), std::nullopt},
        {tokenWithPayload(R"({"name":"x"})"), std::nullopt},
        {tokenWithPayload(R"(["sub"])"), std::nullopt},
        {tokenWithPayload("not json"), std::nullopt},
        {u"h.%%%%.s"_s, std::nullopt},
        {u"h.é.s"_s, std::nullopt},
        {QString(), std::nullopt},
    };
    // The rows have no names, so the token itself identifies a failing one; the last row prints as
    // empty text.
    for (const auto &c : cases)
        EXPECT_EQ(decodeUserNo(c.token), c.userNo) << c.token.toStdString();
}

LoginResponse response(const QJsonObject &data) {
    return readLoginResponse(data);
}

TEST(ToAuthSession, BuildsTheRecordOrFailsWithTheseTexts) {
    // Undefined makes loginData leave the refreshToken key out, and the missing key must become
    // nullopt rather than an empty string.
    const AuthSession session = toAuthSession(response(test::loginData(tokenFor(u"7"_s), QJsonValue::Undefined)));
    EXPECT_EQ(session.userNo, u"7"_s);
    EXPECT_EQ(session.refreshToken, std::nullopt);
    EXPECT_TRUE(session.spaces.isEmpty());

    // The first row is wrong twice, in its status and in a token without a readable subject, and
    // expects the status text, so the status is judged before the subject. An empty access token
    // shares its text with a missing one, and a two-part token shares its text with a numeric
    // subject.
    const struct {
        QJsonObject data;
        QString message;
    } failures[] = {
        {json(R"({"status":"OTP_REQUIRED","accessToken":"a.b.c"})"), u"Cannot build session from status OTP_REQUIRED"_s},
        {json(R"({"status":"LOGIN_COMPLETED"})"), u"Login response missing access token"_s},
        {json(R"({"status":"LOGIN_COMPLETED","accessToken":""})"), u"Login response missing access token"_s},
        {json(R"({"status":"LOGIN_COMPLETED","accessToken":"a.b"})"), u"Login response token has no userNo subject"_s},
        {test::loginData(tokenWithPayload(R"({"sub":12345})"), u"r"_s), u"Login response token has no userNo subject"_s},
    };
    for (const auto &f : failures) {
        try {
            // The statement after this one runs only when a row wrongly succeeds. It is a nonfatal
            // failure, so the remaining rows still run.
            toAuthSession(response(f.data));
            ADD_FAILURE() << "no error for " << f.message.toStdString();
        } catch (const AuthSessionError &error) {
            EXPECT_EQ(error.message(), f.message);
        }
    }
}

TEST(LoginResponseSchema, IgnoresAnInvalidOnboardingDecisionAndKeepsAValidOne) {
    // One object serves the whole test: inserting under an existing key replaces the value, so
    // each step swaps a single field and keeps the rest valid.
    QJsonObject data = test::loginData(tokenFor(u"7"_s), u"r1"_s);
    data.insert(u"newUser"_s, true);
    data.insert(u"onboardingDecision"_s, json(R"({"decisionId":"nope"})"));
    // The decision holds nothing but an id. It reads as absent and nothing is thrown, so the rest
    // of the answer stays usable.
    EXPECT_EQ(readLoginResponse(data).onboardingDecision, std::nullopt);

    const QJsonObject decision = json(R"({"decisionId":"2f1b8c7e-4a3d-4e5f-9a6b-1c2d3e4f5a6b","experimentId":null,
        "eligible":true,"variant":"B","reason":"new","decidedAt":"2025-03-01T08:00:00+08:00","material":null,
        "completed":false,"suppressed":false})");
    data.insert(u"onboardingDecision"_s, decision);
    const AuthSession session = toAuthSession(readLoginResponse(data));
    ASSERT_TRUE(session.onboardingDecision);
    EXPECT_EQ(session.onboardingDecision->variant, u"B"_s);
    // Writing the decision back must keep experimentId and material as explicit nulls, because
    // QJsonObject equality tells a null value from a missing key.
    EXPECT_EQ(toJson(*session.onboardingDecision), decision);
    EXPECT_EQ(session.newUser, true);

    // A card that does not read fails the whole answer.
    data.insert(u"spaces"_s, QJsonArray{json(R"({"status":"MATCHED"})")});
    // The valid decision is still in place, so the error can only come from the card, which has a
    // status but no spaceNo.
    EXPECT_THROW(schema::parse(QJsonValue(data), readLoginResponse), ValidationError);
}

TEST(MergeIslandCapabilities, OlderFreshCapabilitiesKeepTheKnownOnes) {
    const QJsonObject known = json(R"({"spaceNo":"s1","status":"MATCHED","capabilities":["text"],
        "capabilitiesVersion":5,"reachable":false})");
    // The capabilities, their version and reachable move as one group. In the first row the fresh
    // reachable is true, yet the known false wins along with version 5, while the status ARCHIVED
    // still comes from the fresh card.
    const struct {
        const char *fresh;
        const char *expected;
    } cases[] = {
        // Version 3 < 5: every other field from the fresh card.
        {R"({"spaceNo":"s1","status":"ARCHIVED","capabilities":["text","image"],"capabilitiesVersion":3,"reachable":true})",
         R"({"spaceNo":"s1","status":"ARCHIVED","capabilities":["text"],"capabilitiesVersion":5,"reachable":false})"},
        // No version counts as -1.
        {R"({"spaceNo":"s1","status":"MATCHED"})",
         R"({"spaceNo":"s1","status":"MATCHED","capabilities":["text"],"capabilitiesVersion":5,"reachable":false})"},
        // The same version keeps the known capabilities too.
        {R"({"spaceNo":"s1","status":"MATCHED","capabilities":["image"],"capabilitiesVersion":5})",
         R"({"spaceNo":"s1","status":"MATCHED","capabilities":["text"],"capabilitiesVersion":5,"reachable":false})"},
        // A newer version: the fresh card as it is.
        {R"({"spaceNo":"s1","status":"MATCHED","capabilitiesVersion":6})",
         R"({"spaceNo":"s1","status":"MATCHED","capabilitiesVersion":6})"},
    };
    // Whole objects are compared, so a field too many fails as surely as a wrong one; the order of
    // keys in the literals does not matter.
    for (const auto &c : cases)
        EXPECT_EQ(mergeIslandCapabilities(known, json(c.fresh)), json(c.expected)) << c.fresh;

    // A known card without a version never holds the fresh one back.
    const QJsonObject unversioned = json(R"({"spaceNo":"s1","status":"MATCHED","capabilities":["text"]})");
    // Neither card has a version. If the known one counted as -1 as well, the tie would keep
    // ["text"], as equal versions do above; the expected card has no capabilities, so a known card
    // without a version is a case of its own.
    const QJsonObject fresh = json(R"({"spaceNo":"s1","status":"MATCHED"})");
    EXPECT_EQ(mergeIslandCapabilities(unversioned, fresh), fresh);
    // Older known cards lacking `reachable` leave the merged card without it.
    const QJsonObject noReach = json(R"({"spaceNo":"s1","status":"MATCHED","capabilitiesVersion":5})");
    // Version 1 loses to 5, and the fresh true does not step in for the field the known card
    // lacks.
    EXPECT_EQ(mergeIslandCapabilities(noReach, json(R"({"spaceNo":"s1","status":"X","capabilitiesVersion":1,"reachable":true})")),
              json(R"({"spaceNo":"s1","status":"X","capabilitiesVersion":5})"));
}

TEST(ReadSpaceCards, KeepsOnlyTheFirstIslandsOfAnEndlessList) {
    QJsonArray cards;
    for (qsizetype i = 0; i < kMaxKeptIslands + 10; ++i)
        cards.append(QJsonObject{{u"spaceNo"_s, QString::number(i)}, {u"status"_s, u"MATCHED"_s}});
    const QList<QJsonObject> kept = readSpaceCards(cards);
    // Fatal, because last() below needs a list that is not empty.
    ASSERT_EQ(kept.size(), kMaxKeptIslands);
    // The number shows which end was cut: with the first ten dropped instead, the last card would
    // be numbered kMaxKeptIslands + 9.
    EXPECT_EQ(kept.last().value(u"spaceNo"_s), QString::number(kMaxKeptIslands - 1));
}

TEST(MergeSpaceCards, FollowsTheFreshOrderAndMergesBySpaceNo) {
    const QList<QJsonObject> known{json(R"({"spaceNo":"a","status":"M","capabilities":["text"],"capabilitiesVersion":4})"),
                                   json(R"({"spaceNo":"gone","status":"M"})")};
    const QList<QJsonObject> fresh{json(R"({"spaceNo":"new","status":"P"})"),
                                   json(R"({"spaceNo":"a","status":"M2","capabilitiesVersion":2})")};
    // "new" has no known partner and passes unchanged. "a" takes its status M2 from the fresh card
    // but keeps ["text"] and version 4, since 4 is above 2. "gone" is missing from the fresh list
    // and so disappears.
    const QList<QJsonObject> merged = mergeSpaceCards(known, fresh);
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[0], fresh[0]);
    EXPECT_EQ(merged[1], json(R"({"spaceNo":"a","status":"M2","capabilities":["text"],"capabilitiesVersion":4})"));
}

TEST(SignInRules, DestinationCountdownOnlyForWholeSecondsUpToSixty) {
    const struct {
        int code;
        // A double, so that the table can hold 2.5, which must be refused rather than rounded.
        double seconds;
        // Null leaves limitScope out of the envelope, and a missing scope gives no countdown, just
        // like "ip".
        const char *scope;
        std::optional<int> expected;
    } cases[] = {
        {429, 42, "destination", 42}, {429, 60, "destination", 60}, {429, 1, "destination", 1},
        {429, 75, "destination", std::nullopt}, {429, 0, "destination", std::nullopt},
        {429, 2.5, "destination", std::nullopt}, {429, 30, "ip", std::nullopt},
        {429, 30, nullptr, std::nullopt}, {400, 30, "destination", std::nullopt},
    };
    for (const auto &c : cases) {
        QJsonObject envelope{{u"code"_s, c.code}, {u"message"_s, u"slow down"_s}, {u"retryAfterSeconds"_s, c.seconds}};
        if (c.scope)
            envelope.insert(u"limitScope"_s, QString::fromLatin1(c.scope));
        try {
            // The error comes out of the real unwrapping step, so the rows also show that the
            // seconds and the scope survive the way into ApiResponseError. The same number serves
            // as the envelope's code and as the second argument.
            unwrapBaseResponse(envelope, c.code);
            ADD_FAILURE();
        } catch (const ApiResponseError &error) {
            EXPECT_EQ(destinationRetrySeconds(error), c.expected) << c.code << " " << c.seconds;
        }
    }
    EXPECT_EQ(normalizeEmail(u"  Ava.Chen@Example.COM\u00a0"_s), u"ava.chen@example.com"_s);
}

} // namespace
} // namespace plix
