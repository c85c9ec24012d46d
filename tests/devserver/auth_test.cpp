// Sign-in codes, tokens, refresh rotation, logout and deactivation.
#include "server_test.h"

#include "devserver/tokens.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QUrl>

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

// Runs sign-in and session rules against a development server. Tests obtain a session through an
// email code, a phone code, a Google identity token or the signIn helper, then use its access
// token on protected calls and its refresh token to get a new pair. Time passes only through
// advance(), which moves the server's clock beyond send limits, token lifetimes and the replay
// grace window without real waiting. Most checks come in pairs: the HTTP status or envelope code
// of the refused call, and whether the session still works afterwards.
QString enc(const QString &value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

class AuthTest : public ServerTest {
protected:
    // The address travels in the query string, so it is percent-encoded; otherwise characters such
    // as a space or a plus sign would be read differently on the other side.
    DevResponse sendEmail(const QString &email) {
        return server->request("POST", u"/api/auth/send-email-otp?email="_s + enc(email));
    }
    // The code is appended without encoding, which holds for the plain digits and letters used
    // here.
    DevResponse verifyEmail(const QString &email, const QString &otp) {
        return server->request("POST", u"/api/auth/verify-email-otp?email="_s + enc(email) + u"&otp="_s + otp);
    }
    DevResponse refresh(const QString &token) {
        return server->request("POST", u"/api/auth/refresh-access-token"_s, QJsonObject{{u"refreshToken"_s, token}});
    }
    // ASSERT_TRUE needs a function returning void. When it fails it leaves only this helper, so
    // the calling test is marked as failed but still goes on.
    void advance(qint64 ms) { ASSERT_TRUE(server->advanceClock(ms)); }
};

TEST_F(AuthTest, EmailCodeSignsInWithJwtShapedToken) {
    // Sent with outer spaces and mixed case, then verified in trimmed lower case: both forms must
    // lead to the same pending code.
    ASSERT_EQ(sendEmail(u"  New.Person@Example.COM "_s).code(), 0);
    const auto verified = verifyEmail(u"new.person@example.com"_s, DevServerFixture::kFixedOtp);
    ASSERT_EQ(verified.code(), 0) << verified.message().toStdString();
    const auto login = verified.data().toObject();
    EXPECT_EQ(login.value(u"status"_s).toString(), u"LOGIN_COMPLETED"_s);
    EXPECT_TRUE(login.value(u"newUser"_s).toBool());
    EXPECT_TRUE(login.value(u"spaces"_s).isArray());

    const QString token = login.value(u"accessToken"_s).toString();
    const auto parts = token.split(u'.');
    // Fatal, because parts[1] is indexed below.
    ASSERT_EQ(parts.size(), 3);
    for (const auto &part : parts) {
        EXPECT_FALSE(part.contains(u'=')) << "padded segment";
        EXPECT_FALSE(part.contains(u'+') || part.contains(u'/')) << "not base64url";
    }
    // The middle segment is decoded with the same options the token was checked for above: URL
    // alphabet and no padding. The claims are kept for comparison with the profile at the end of
    // the test.
    const auto claims = QJsonDocument::fromJson(QByteArray::fromBase64(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    EXPECT_TRUE(claims.object().value(u"sub"_s).isString());
    EXPECT_TRUE(claims.object().value(u"exp"_s).isDouble());

    // The same address signs in to the same account, no longer new.
    advance(61'000);
    // The clock was moved 61 s first, because a second code for the same address within a minute
    // is refused with 429.
    ASSERT_EQ(sendEmail(u"new.person@example.com"_s).code(), 0);
    const auto second = verifyEmail(u"new.person@example.com"_s, DevServerFixture::kFixedOtp).data().toObject();
    EXPECT_FALSE(second.value(u"newUser"_s).toBool());
    const auto profile = server->get(u"/api/me/profile"_s, second.value(u"accessToken"_s).toString());
    // Ties the first token to the second sign-in: the sub claim of the first must equal the userNo
    // the second one sees, which proves one account. Both are compared as JSON values, so their
    // types must match too.
    EXPECT_EQ(profile.data().toObject().value(u"userNo"_s), claims.object().value(u"sub"_s));
}

TEST_F(AuthTest, PhoneCodeSignsInAndFormattedNumbersAreOneAccount) {
    ASSERT_EQ(server->request("POST", u"/api/auth/send-otp?phoneNumber="_s + enc(u"(415) 555-0134"_s) +
                                          u"&areaCode=1"_s)
                  .code(),
              0);
    // Verifies with bare digits what was requested as "(415) 555-0134", so the server has to
    // reduce both to one form to find the code.
    const auto verified = server->request("POST", u"/api/auth/verify-otp?phoneNumber=4155550134&otp=000000&areaCode=1"_s);
    ASSERT_EQ(verified.code(), 0) << verified.message().toStdString();
    const auto profile = server->get(u"/api/me/profile"_s,
                                     verified.data().toObject().value(u"accessToken"_s).toString());
    // Ten digits come back as six stars and the last four.
    EXPECT_EQ(profile.data().toObject().value(u"maskedPhone"_s).toString(), u"+1 ******0134"_s);
}

TEST_F(AuthTest, SecondSendWithinAMinuteIsLimitedPerDestination) {
    ASSERT_EQ(sendEmail(u"limit@example.com"_s).code(), 0);
    const auto limited = sendEmail(u"limit@example.com"_s);
    EXPECT_EQ(limited.httpStatus, 429);
    EXPECT_EQ(limited.code(), 429);
    EXPECT_EQ(limited.body.value(u"limitScope"_s).toString(), u"destination"_s);
    // The wait is given in whole seconds and must lie within the one-minute window; zero would
    // tell a client to retry at once and be refused again.
    const int retry = limited.body.value(u"retryAfterSeconds"_s).toInt();
    EXPECT_GE(retry, 1);
    EXPECT_LE(retry, 60);
    // Another address is not limited; the same one is again after the window.
    EXPECT_EQ(sendEmail(u"other@example.com"_s).code(), 0);
    // Exactly one minute after the first send is enough; the refused attempt in between must not
    // have restarted the window.
    advance(60'000);
    EXPECT_EQ(sendEmail(u"limit@example.com"_s).code(), 0);
}

TEST_F(AuthTest, WrongCodesCountAndRunOut) {
    ASSERT_EQ(sendEmail(u"tries@example.com"_s).code(), 0);
    // Five wrong codes each get an ordinary 400. They use up the attempts, so the sixth call is
    // answered 429 whatever code it carries.
    for (int i = 0; i < 5; ++i) {
        const auto wrong = verifyEmail(u"tries@example.com"_s, u"123456"_s);
        EXPECT_EQ(wrong.httpStatus, 400);
        EXPECT_EQ(wrong.code(), 400);
        EXPECT_FALSE(wrong.message().isEmpty());
    }
    // Even the right code is refused once the attempts are used up.
    EXPECT_EQ(verifyEmail(u"tries@example.com"_s, DevServerFixture::kFixedOtp).code(), 429);
}

TEST_F(AuthTest, CodesExpireAndAreUsedOnce) {
    ASSERT_EQ(sendEmail(u"once@example.com"_s).code(), 0);
    ASSERT_EQ(verifyEmail(u"once@example.com"_s, DevServerFixture::kFixedOtp).code(), 0);
    // The first verification consumed the code, so repeating it fails although no time has passed.
    EXPECT_EQ(verifyEmail(u"once@example.com"_s, DevServerFixture::kFixedOtp).code(), 400);

    // Gets past the send limit, so that a fresh code exists for the expiry check.
    advance(61'000);
    ASSERT_EQ(sendEmail(u"once@example.com"_s).code(), 0);
    // Eleven minutes outlast the code. It was never tried before, so the 400 comes from its age
    // and not from use.
    advance(11 * 60'000);
    EXPECT_EQ(verifyEmail(u"once@example.com"_s, DevServerFixture::kFixedOtp).code(), 400);
}

TEST_F(AuthTest, RefreshTokensRotateAndReuseEndsTheSession) {
    const auto user = server->signIn(u"rotate@example.com"_s);
    const auto first = refresh(user.refreshToken);
    ASSERT_EQ(first.code(), 0);
    const auto next = first.data().toObject();
    // Rotation: a refresh hands out a new refresh token along with the new access token.
    EXPECT_NE(next.value(u"refreshToken"_s).toString(), user.refreshToken);
    EXPECT_EQ(server->get(u"/api/spaces"_s, next.value(u"accessToken"_s).toString()).code(), 0);

    // The used token comes back after the grace window: refused, and the
    // whole session ends.
    advance(devserver::TokenService::kReplayGraceMs + 1000);
    const auto reused = refresh(user.refreshToken);
    EXPECT_EQ(reused.httpStatus, 400);
    EXPECT_EQ(reused.code(), 400);
    // The successor was valid until the old token was replayed. Its refusal, and the 401 for its
    // access token below, show that the replay ended the session and not just the old token.
    EXPECT_EQ(refresh(next.value(u"refreshToken"_s).toString()).code(), 400);
    EXPECT_EQ(server->get(u"/api/spaces"_s, next.value(u"accessToken"_s).toString()).httpStatus, 401);
}

TEST_F(AuthTest, ARefreshWhoseAnswerWasLostIsAnsweredAgainWithTheSamePair) {
    const auto user = server->signIn(u"lost@example.com"_s);
    const auto first = refresh(user.refreshToken);
    ASSERT_EQ(first.code(), 0);
    // One second inside the grace window, where a repeated refresh is taken for a retry by a
    // client that missed the answer.
    advance(devserver::TokenService::kReplayGraceMs - 1000);
    const auto again = refresh(user.refreshToken);
    ASSERT_EQ(again.code(), 0) << again.message().toStdString();
    // The whole answer must be equal, not just successful: a second new pair would leave two live
    // successors to one token.
    EXPECT_EQ(again.data(), first.data());
    const QString next = first.data()[u"refreshToken"_s].toString();
    EXPECT_EQ(server->get(u"/api/spaces"_s, first.data()[u"accessToken"_s].toString()).code(), 0);

    // Once the new token was used, the old one is a replay again.
    const auto rotated = refresh(next);
    ASSERT_EQ(rotated.code(), 0);
    // The clock has not moved since the accepted retry, so this refusal is due to the successor
    // having been used, not to the grace window running out. It also ends the session, as the 401
    // for the newest access token shows.
    EXPECT_EQ(refresh(user.refreshToken).code(), 400);
    EXPECT_EQ(server->get(u"/api/spaces"_s, rotated.data()[u"accessToken"_s].toString()).httpStatus, 401);
}

// Signing out after the access token expired still ends the session.
TEST_F(AuthTest, LogoutNamesTheSessionByAnySignedAccessTokenOrTheRefreshToken) {
    // One row per way of naming the session at logout. A row with status 200 also expects the
    // session to be over, one with 401 expects it to be still alive.
    struct Case {
        const char *name;
        bool bearer;             // the access token as the bearer token
        bool refreshInBody;
        bool tampered;           // the bearer token's signature broken
        int httpStatus;
    };
    const Case cases[] = {
        {"expired bearer token", true, false, false, 200},
        {"refresh token in the body", false, true, false, 200},
        {"both", true, true, false, 200},
        {"tampered bearer token, refresh token in the body", true, true, true, 200},
        {"tampered bearer token alone", true, false, true, 401},
        {"nothing", false, false, false, 401},
    };
    // Numbers the addresses out1, out2 and so on, giving each row its own account and session, so
    // that one row's logout or send limit cannot affect the next.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto user = server->signIn(u"out%1@example.com"_s.arg(++n));
        advance(16 * 60'000); // past the access token's lifetime
        QString bearer = c.bearer ? user.accessToken : QString();
        // Cutting two characters shortens the signature itself. Changing only the final character
        // might touch nothing but its unused bits.
        if (c.tampered)
            bearer.chop(2);
        // An undefined value stands for a request without a JSON body. Both branches are spelled
        // as QJsonValue so that the conditional has one type.
        const QJsonValue body = c.refreshInBody ? QJsonValue(QJsonObject{{u"refreshToken"_s, user.refreshToken}})
                                                : QJsonValue(QJsonValue::Undefined);
        EXPECT_EQ(server->request("POST", u"/api/auth/logout"_s, body, bearer).httpStatus, c.httpStatus);
        // Compares two booleans: the refresh must fail with 400 exactly when logout answered 200.
        // In the 401 rows the refresh token still works, even though the access token has expired
        // by then.
        EXPECT_EQ(refresh(user.refreshToken).code() == 400, c.httpStatus == 200) << "the session ended";
    }
}

TEST_F(AuthTest, AccessTokenExpiresAndRefreshRevivesIt) {
    const auto user = server->signIn(u"ttl@example.com"_s);
    // Sixteen minutes outlast the access token but not the refresh token, which is why the refresh
    // below succeeds.
    advance(16 * 60'000);
    const auto expired = server->get(u"/api/spaces"_s, user.accessToken);
    EXPECT_EQ(expired.httpStatus, 401);
    EXPECT_EQ(expired.code(), 401);
    const auto refreshed = refresh(user.refreshToken);
    ASSERT_EQ(refreshed.code(), 0);
    EXPECT_EQ(server->get(u"/api/spaces"_s, refreshed.data().toObject().value(u"accessToken"_s).toString()).code(), 0);
}

TEST_F(AuthTest, LogoutRevokesAccessAndRefresh) {
    const auto user = server->signIn(u"bye@example.com"_s);
    // Leaves the one-minute send window before signing in to the same address again.
    advance(61'000);
    const auto other = server->signIn(u"bye@example.com"_s); // a second device
    ASSERT_FALSE(other.accessToken.isEmpty());
    // Only the bearer token names the session here; no refresh token is sent, yet the refresh
    // token of that sign-in must stop working too.
    ASSERT_EQ(server->request("POST", u"/api/auth/logout"_s, QJsonValue(QJsonValue::Undefined), user.accessToken).code(), 0);
    EXPECT_EQ(server->get(u"/api/spaces"_s, user.accessToken).httpStatus, 401);
    EXPECT_EQ(refresh(user.refreshToken).code(), 400);
    // Only that sign-in ended.
    EXPECT_EQ(server->get(u"/api/spaces"_s, other.accessToken).code(), 0);
}

TEST_F(AuthTest, DeactivationEndsEverySessionAndFreesTheAddress) {
    const auto user = server->signIn(u"gone@example.com"_s);
    ASSERT_EQ(server->request("POST", u"/api/me/deactivate"_s, QJsonValue(QJsonValue::Undefined), user.accessToken).code(), 0);
    EXPECT_EQ(server->get(u"/api/me/profile"_s, user.accessToken).httpStatus, 401);
    EXPECT_EQ(refresh(user.refreshToken).code(), 400);
    advance(61'000);
    const auto again = server->signIn(u"gone@example.com"_s);
    // The address is free again, but it leads to a new account: another userNo and newUser set,
    // rather than the old account revived.
    EXPECT_NE(again.userNo, user.userNo);
    EXPECT_TRUE(again.login.value(u"newUser"_s).toBool());
}

TEST_F(AuthTest, GoogleLoginTakesOnlyIdentityTokensThisServiceMinted) {
    // A development hook mints the identity token, so the test needs no contact with Google.
    const auto minted = server->dev("POST", u"/__dev/google-id-token"_s,
                                    QJsonObject{{u"sub"_s, u"g-123"_s}, {u"email"_s, u"g@example.com"_s}});
    const QString idToken = minted.data().toObject().value(u"idToken"_s).toString();
    ASSERT_FALSE(idToken.isEmpty());
    const auto login = server->request("POST", u"/api/auth/google-login"_s, QJsonObject{{u"idToken"_s, idToken}});
    ASSERT_EQ(login.code(), 0) << login.message().toStdString();
    EXPECT_EQ(login.data().toObject().value(u"status"_s).toString(), u"LOGIN_COMPLETED"_s);

    // A forged signature, and an access token posing as an identity token.
    QString forged = idToken;
    // Changes the second to last character, since the last one may carry unused bits. Picking B
    // when it is already A guarantees a real change.
    forged[forged.size() - 2] = forged[forged.size() - 2] == u'A' ? u'B' : u'A';
    const QString accessToken = login.data().toObject().value(u"accessToken"_s).toString();
    // The access token is correctly signed by this same server, so its refusal shows that the kind
    // of token is checked as well as the signature.
    for (const auto &bad : {forged, accessToken, u"not-a-token"_s}) {
        const auto refused = server->request("POST", u"/api/auth/google-login"_s, QJsonObject{{u"idToken"_s, bad}});
        EXPECT_EQ(refused.httpStatus, 401) << bad.toStdString();
    }
}

TEST_F(AuthTest, TamperedOrUnsignedAccessTokensAreRefused) {
    const auto user = server->signIn(u"tamper@example.com"_s);
    const auto parts = user.accessToken.split(u'.');
    ASSERT_EQ(parts.size(), 3);
    // Builds segments in the same form as real ones, so that a refusal is not caused by their
    // encoding.
    const auto encode = [](const QByteArray &json) {
        return QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    // Names another user and an expiry far in the future, which leaves the signature mismatch as
    // the reason for refusal.
    const QString otherSubject =
        encode(R"({"sub":"100099","sid":"x","exp":9999999999})");
    // In order: a payload swapped under the old signature, a header declaring no algorithm with an
    // empty signature, the signature left out altogether, an extra character, and padding added at
    // the end.
    QStringList bad{
        parts[0] + u"."_s + otherSubject + u"."_s + parts[2],
        encode(R"({"alg":"none","typ":"JWT"})") + u"."_s + parts[1] + u"."_s,
        parts[0] + u"."_s + parts[1],
        user.accessToken + u"x"_s,
        user.accessToken + u"="_s,
    };
    // A 32-byte signature leaves two unused bits in its last character: the
    // other three spellings of the same bytes are not the token.
    const QString last = parts[2].right(1);
    const QString alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"_s;
    // 32 bytes are 256 bits: 42 characters hold 252, and the last holds the remaining 4 above two
    // zero bits. Its index is therefore a multiple of 4; a Q, at 16, has R, S and T as its other
    // spellings. A character outside the alphabet gives -1 and fails the check as well.
    const auto value = alphabet.indexOf(last);
    ASSERT_EQ(value % 4, 0);
    for (int low = 1; low < 4; ++low)
        bad.append(parts[0] + u"."_s + parts[1] + u"."_s + parts[2].chopped(1) + alphabet.at(value + low));
    for (const auto &token : bad)
        EXPECT_EQ(server->get(u"/api/spaces"_s, token).httpStatus, 401) << token.toStdString();
}

// Bad sign-in input: each gets 400 and an envelope with a message.
TEST_F(AuthTest, BadSignInInputIsRefusedWithAnEnvelope) {
    struct Case {
        QByteArray method;
        QString path;
        QJsonValue body;
    };
    const QJsonValue none(QJsonValue::Undefined);
    // Covers missing, malformed and wrongly typed values. An unknown refresh token belongs here
    // because it gets 400, unlike a bad access token, which gets 401; an absent idToken likewise
    // gets 400 where a wrong one gets 401.
    const std::vector<Case> cases{
        {"POST", u"/api/auth/send-email-otp"_s, none},
        {"POST", u"/api/auth/send-email-otp?email=not-an-address"_s, none},
        {"POST", u"/api/auth/send-otp?phoneNumber=123&areaCode=1"_s, none},
        {"POST", u"/api/auth/send-otp?phoneNumber=4155550134"_s, none},
        {"POST", u"/api/auth/send-otp?phoneNumber=415abc0134&areaCode=1"_s, none},
        {"POST", u"/api/auth/send-otp?phoneNumber=812345678&areaCode=886"_s, none},
        {"POST", u"/api/auth/verify-email-otp?email=a@example.com"_s, none},
        {"POST", u"/api/auth/verify-email-otp?email=a@example.com&otp=abc"_s, none},
        {"POST", u"/api/auth/refresh-access-token"_s, none},
        {"POST", u"/api/auth/refresh-access-token"_s, QJsonObject{{u"refreshToken"_s, 42}}},
        {"POST", u"/api/auth/refresh-access-token"_s, QJsonObject{{u"refreshToken"_s, u"unknown"_s}}},
        {"POST", u"/api/auth/google-login"_s, QJsonObject{}},
    };
    // The code in the envelope must repeat the HTTP status, and the message must have text.
    for (const auto &c : cases) {
        const auto response = server->request(c.method, c.path, c.body);
        EXPECT_EQ(response.httpStatus, 400) << c.path.toStdString();
        EXPECT_EQ(response.code(), 400) << c.path.toStdString();
        EXPECT_FALSE(response.message().isEmpty()) << c.path.toStdString();
    }
}

TEST_F(AuthTest, ProtectedCallsNeedAToken) {
    for (const auto &path : {u"/api/spaces"_s, u"/api/me/profile"_s, u"/api/me/desktop-presence"_s}) {
        const auto response = server->get(path);
        EXPECT_EQ(response.httpStatus, 401) << path.toStdString();
        EXPECT_EQ(response.code(), 401);
    }
    // Logout without a bearer token or a body has no session to end, so it is refused like the
    // reads above.
    EXPECT_EQ(server->request("POST", u"/api/auth/logout"_s).httpStatus, 401);
}

} // namespace
} // namespace plix::test
