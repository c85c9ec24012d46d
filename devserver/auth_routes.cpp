/*
 * Registers the endpoints for signing in, refreshing tokens, signing out and deactivating an
 * account. A sign-in route first has the caller prove an identity, by a one-time code or an
 * identity token, and then hands the proven value to signIn(), which finds or creates the user and
 * starts a session. The input helpers throw ApiError, so a handler that gets past them has its
 * values. Routes that end sessions change the stored state first and close the live connections
 * afterwards.
 */
#include "devserver/auth_routes.h"

#include "devserver/api_error.h"
#include "devserver/database.h"
#include "devserver/identity.h"
#include "devserver/json_input.h"
#include "devserver/oauth_provider.h"
#include "devserver/otp.h"
#include "devserver/realtime_hub.h"
#include "devserver/router.h"
#include "devserver/service_context.h"
#include "devserver/spaces.h"
#include "devserver/tokens.h"
#include "devserver/users.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

const QString kGooglePurpose = u"dev-google-identity"_s;

QString requireQuery(const RouteContext &route, const QString &key) {
    const QString value = route.request.queryValue(key).trimmed();
    if (value.isEmpty())
        throw ApiError::badRequest(u"Query parameter "_s + key + u" is required."_s);
    return value;
}

// The normalized address is both the target of the code and the identity signed in, so sending and
// verifying must both come through here to meet on the same string.
QString emailTarget(const RouteContext &route) {
    const auto email = normalizeEmail(requireQuery(route, u"email"_s));
    if (!email)
        throw ApiError::badRequest(u"Enter a valid e-mail address."_s);
    return *email;
}

QString phoneTarget(const RouteContext &route) {
    const auto phone = normalizePhone(requireQuery(route, u"areaCode"_s), requireQuery(route, u"phoneNumber"_s));
    if (!phone)
        throw ApiError::badRequest(u"Enter a valid phone number."_s);
    return *phone;
}

// The shape is checked before otp.verify is called, so an entry such as "12a4" is turned down here
// and does not reach it.
QString requireCode(const RouteContext &route) {
    static const QRegularExpression digits(u"^\\d{4,8}$"_s);
    const QString code = requireQuery(route, u"otp"_s);
    if (!digits.match(code).hasMatch())
        throw ApiError::badRequest(u"That code is not right. Check it and try again."_s);
    return code;
}

// cardsFor yields JSON text; it is parsed again so that spaces goes out as an array and not as a
// string inside the answer.
QJsonObject loginResponse(ServiceContext &context, const QString &userNo, bool newUser, const IssuedTokens &issued) {
    return QJsonObject{{u"status"_s, u"LOGIN_COMPLETED"_s},
                       {u"newUser"_s, newUser},
                       {u"accessToken"_s, issued.accessToken},
                       {u"refreshToken"_s, issued.refreshToken},
                       {u"spaces"_s, QJsonDocument::fromJson(context.spaces.cardsFor(userNo, {})).array()}};
}

QJsonObject signIn(ServiceContext &context, IdentityKind kind, const QString &value, const QString &email = {}) {
    // User and session are committed together, so that a new account does not appear without its
    // first session.
    Transaction tx(context.db);
    const auto found = context.users.findOrCreate(kind, value, email);
    const auto issued = context.tokens.startSession(found.userNo);
    tx.commit();
    // Built after the commit, so the tokens are handed out only once their session is stored.
    return loginResponse(context, found.userNo, found.created, issued);
}

// Finds the session to end, trying the bearer token first. A missing, different or unusable
// Authorization header falls through to the refresh token in the body; nullopt means that neither
// named a session.
std::optional<QString> loggedOutSession(ServiceContext &context, const RouteContext &route) {
    const QByteArray authorization = route.request.header("authorization");
    if (authorization.startsWith("Bearer ")) {
        if (auto sessionId = context.tokens.sessionOfSignedAccess(QString::fromLatin1(authorization.mid(7).trimmed())))
            return sessionId;
    }
    const auto refreshToken = input::optionalString(input::jsonObjectOrEmpty(route.request.body), u"refreshToken"_s);
    if (!refreshToken || refreshToken->isEmpty())
        return std::nullopt;
    return context.tokens.sessionOfRefresh(*refreshToken);
}

} // namespace

void addAuthRoutes(Router &router, ServiceContext &context) {
    router.add("POST", u"/api/auth/send-otp"_s, Access::Public, [&context](const RouteContext &route) {
        context.otp.send(phoneTarget(route));
        return QJsonValue(QJsonValue::Null);
    });
    router.add("POST", u"/api/auth/verify-otp"_s, Access::Public, [&context](const RouteContext &route) {
        const QString target = phoneTarget(route);
        // The code must be checked before signIn, which creates an account for an unknown number
        // and must not run for an unproven one.
        context.otp.verify(target, requireCode(route));
        return QJsonValue(signIn(context, IdentityKind::Phone, target));
    });
    router.add("POST", u"/api/auth/send-email-otp"_s, Access::Public, [&context](const RouteContext &route) {
        context.otp.send(emailTarget(route));
        return QJsonValue(QJsonValue::Null);
    });
    router.add("POST", u"/api/auth/verify-email-otp"_s, Access::Public, [&context](const RouteContext &route) {
        const QString target = emailTarget(route);
        context.otp.verify(target, requireCode(route));
        return QJsonValue(signIn(context, IdentityKind::Email, target));
    });
    router.add("POST", u"/api/auth/google-login"_s, Access::Public, [&context](const RouteContext &route) {
        const auto body = input::jsonObject(route.request.body);
        const auto claims = context.tokens.verify(kGooglePurpose, input::requireString(body, u"idToken"_s));
        // Signature and expiry above; the issuer and the audience here.
        const bool ours = claims && OAuthProvider::issuedHere(*claims);
        // An empty subject stands for three failures: a token that does not verify, one that was
        // not issued here, and one without a sub. The check below answers them alike.
        const QString subject = ours ? claims->value(u"sub"_s).toString() : QString();
        if (subject.isEmpty())
            throw ApiError::unauthorized(u"Google sign-in failed. Please try again."_s);
        const auto email = normalizeEmail(claims->value(u"email"_s).toString());
        // The identity is the subject, so a missing or malformed e-mail does not stop the sign-in;
        // an empty address is passed on instead.
        return QJsonValue(signIn(context, IdentityKind::Google, subject, email.value_or(QString())));
    });
    router.add("POST", u"/api/auth/refresh-access-token"_s, Access::Public, [&context](const RouteContext &route) {
        const auto body = input::jsonObject(route.request.body);
        const auto issued = context.tokens.refresh(input::requireString(body, u"refreshToken"_s));
        return QJsonValue(QJsonObject{{u"status"_s, u"LOGIN_COMPLETED"_s},
                                      {u"accessToken"_s, issued.accessToken},
                                      {u"refreshToken"_s, issued.refreshToken}});
    });
    // Signing out must work after the access token expired: the bearer token
    // counts while its signature holds, and the refresh token in the body
    // names the session too.
    router.add("POST", u"/api/auth/logout"_s, Access::Public, [&context](const RouteContext &route) {
        const std::optional<QString> sessionId = loggedOutSession(context, route);
        if (!sessionId)
            throw ApiError::unauthorized();
        // Revoked before the sockets are closed, so that a client reconnecting at once finds its
        // session already ended.
        context.tokens.revokeSession(*sessionId);
        context.hub.closeSession(*sessionId, u"signed out"_s);
        return QJsonValue(QJsonValue::Null);
    });
    router.add("POST", u"/api/me/deactivate"_s, Access::User, [&context](const RouteContext &route) {
        // Deactivation and revocation commit together. The sockets are closed only after that, so
        // a failed transaction leaves the user's connections alone.
        Transaction tx(context.db);
        context.users.deactivate(route.user().userNo);
        context.tokens.revokeUser(route.user().userNo);
        tx.commit();
        context.hub.closeUser(route.user().userNo, u"account deactivated"_s);
        return QJsonValue(QJsonValue::Null);
    });
}

QString googleIdentityPurpose() {
    return kGooglePurpose;
}

} // namespace plix::devserver
