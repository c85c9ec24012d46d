/*
 * Runs one browser sign-in, from the consent page to a checked ID token. login holds the flow's
 * abort controller, sets the overall time limit and turns timeouts and aborts into command errors.
 * authorize does the steps in a fixed order: listener, browser, callback, code exchange, token
 * check. The random values it draws tie these steps to each other. cancel only aborts the
 * controller; login clears it once the flow has ended.
 */
#include "shell/signin/browser_sign_in.h"

#include "core/async/timeout.h"
#include "core/errors/error.h"
#include "core/time/clock.h"
#include "shell/shell_log.h"
#include "shell/signin/callback_listener.h"
#include "shell/signin/id_token_check.h"
#include "shell/signin/oauth_values.h"
#include "shell/signin/token_endpoint.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <utility>

using namespace Qt::StringLiterals;

namespace plix::shell {

namespace {

using Field = std::pair<QString, QString>;

// Serves both the consent query and the token request's body. Encoding names and values keeps a
// "&" or "=" inside a value from reading as a separator; a space becomes "%20".
QByteArray formEncoded(std::initializer_list<Field> fields) {
    QByteArray text;
    for (const auto &[name, value] : fields) {
        if (!text.isEmpty())
            text += '&';
        text += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return text;
}

[[noreturn]] void fail(const QString &code) {
    throw CommandError(code);
}

// What the token endpoint's answer means for the flow.
QString idTokenFrom(const TokenAnswer &answer, const IdTokenBinding &binding) {
    // The body must be a JSON object whatever the status, so an HTML error page ends as
    // exchange_failed before its status is looked at.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(answer.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        fail(u"exchange_failed"_s);
    const QJsonObject body = document.object();
    if (answer.httpStatus < 200 || answer.httpStatus > 299) {
        const QString code = body.value(u"error"_s).toString();
        // These codes concern the client's set-up, not this attempt: a 400 with "invalid_client"
        // gives configuration_error, a 400 with "invalid_grant" gives exchange_failed.
        const bool clientRefused =
            code == u"invalid_request" || code == u"invalid_client" || code == u"unauthorized_client";
        fail(clientRefused ? u"configuration_error"_s : u"exchange_failed"_s);
    }
    const QJsonValue idToken = body.value(u"id_token"_s);
    if (!idToken.isString() || !idTokenBound(idToken.toString(), binding))
        fail(u"invalid_token"_s);
    return idToken.toString();
}

} // namespace

QUrl consentUrl(const SignInSettings &settings, const QString &redirectUri, const QString &state,
                const QString &nonce, const QString &codeChallenge) {
    QUrl url = settings.authorizeUrl;
    // The text is already percent-encoded; DecodedMode would encode each "%" again. setQuery
    // replaces a query that authorizeUrl may already have.
    url.setQuery(QString::fromLatin1(formEncoded({{u"client_id"_s, settings.clientId},
                                                  {u"redirect_uri"_s, redirectUri},
                                                  {u"response_type"_s, u"code"_s},
                                                  {u"scope"_s, u"openid email profile"_s},
                                                  {u"state"_s, state},
                                                  {u"nonce"_s, nonce},
                                                  {u"code_challenge"_s, codeChallenge},
                                                  {u"code_challenge_method"_s, u"S256"_s},
                                                  {u"prompt"_s, u"select_account"_s}})),
                 QUrl::StrictMode);
    return url;
}

BrowserSignIn::BrowserSignIn(BrowserSignInDeps deps) : deps_(std::move(deps)) {}

BrowserSignIn::~BrowserSignIn() = default;

bool BrowserSignIn::configured(const CallContext &) const {
    return signInConfigured(deps_.settings());
}

void BrowserSignIn::cancel(const CallContext &) {
    if (cancel_)
        cancel_->abort();
}

QCoro::Task<QString> BrowserSignIn::login(CallContext) {
    // Nothing suspends between this check and emplace, so two calls cannot both get past it.
    if (cancel_)
        fail(u"busy"_s);
    cancel_.emplace();
    // Kept in the coroutine's frame, so that it can be checked after the wait without reading a
    // member of an object that may be gone.
    const AbortSignal alive = lifetime_.signal();
    const SignInSettings settings = deps_.settings();
    // Held back until the cleanup is done, so that a failed flow also clears cancel_ and shows the
    // window before the caller sees the error.
    std::exception_ptr failure;
    QString idToken;
    try {
        // The limit covers authorize as a whole, the wait for the user and the exchange included.
        auto flow = withTimeout(
            deps_.clock, kFlowLimitMs, [this, settings](AbortSignal signal) { return authorize(settings, signal); },
            anySignal(cancel_->signal(), alive));
        idToken = co_await std::move(flow);
    } catch (const TimeoutError &) {
        failure = std::make_exception_ptr(CommandError(u"timeout"_s));
    } catch (const AbortError &) {
        failure = std::make_exception_ptr(CommandError(u"cancelled"_s));
    } catch (...) {
        failure = std::current_exception();
    }
    // Gone with the shell: nothing left to bring back.
    alive.throwIfAborted();
    // Cleared before the window is shown and the caller resumes, so that a new attempt from either
    // is not refused as busy.
    cancel_.reset();
    deps_.showMainWindow();
    if (failure) {
        // Rethrown here to log the message of an Error; an exception of another type goes on to
        // the caller unlogged.
        try {
            std::rethrow_exception(failure);
        } catch (const Error &error) {
            qCInfo(lcShell).noquote() << "browser sign-in ended:" << error.message();
            throw;
        }
    }
    qCInfo(lcShell) << "browser sign-in ended with an identity token";
    co_return idToken;
}

// The parameters are taken by value because the coroutine still uses them after it has suspended.
QCoro::Task<QString> BrowserSignIn::authorize(SignInSettings settings, AbortSignal signal) {
    CallbackListener listener(deps_.clock);
    // The port is known only once the listener is open, and redirectUri contains it. Listening
    // before the browser starts also means that an early callback finds an open port.
    if (!listener.open())
        fail(u"listener_failed"_s);
    // state is for the callback's check and nonce for the ID token's. The verifier itself is sent
    // only in the exchange; the consent address carries just its challenge.
    const QString state = randomFlowToken();
    const QString nonce = randomFlowToken();
    const QString verifier = randomFlowToken();
    const QString callbackPath = u"/oauth/"_s + randomFlowToken();
    const QString redirectUri = u"http://"_s + listener.host() + callbackPath;
    if (!deps_.openBrowser(consentUrl(settings, redirectUri, state, nonce, codeChallengeFor(verifier))))
        fail(u"browser_failed"_s);

    const CallbackOutcome callback = co_await listener.waitForCallback(callbackPath, state, signal);
    signal.throwIfAborted();
    if (callback.kind == CallbackOutcome::Kind::Cancelled)
        fail(u"cancelled"_s);
    if (callback.kind == CallbackOutcome::Kind::ProviderDenied)
        fail(u"provider_denied"_s);

    // The provider compares redirect_uri with the one from the consent request, so the same string
    // is sent again.
    const QByteArray form = formEncoded({{u"client_id"_s, settings.clientId},
                                         {u"client_secret"_s, settings.clientSecret},
                                         {u"redirect_uri"_s, redirectUri},
                                         {u"code"_s, callback.code},
                                         {u"code_verifier"_s, verifier},
                                         {u"grant_type"_s, u"authorization_code"_s}});
    TokenAnswer answer;
    try {
        auto exchange = withTimeout(
            deps_.clock, kExchangeLimitMs,
            [tokens = &deps_.tokens, url = settings.tokenUrl, form](AbortSignal s) { return tokens->post(url, form, s); },
            signal);
        answer = co_await std::move(exchange);
    } catch (const TimeoutError &) {
        // When the exchange's own 20 s run out the flow ends as exchange_failed. If the whole flow
        // was aborted meanwhile, that error goes first and login names the outcome.
        signal.throwIfAborted();
        fail(u"exchange_failed"_s);
    }
    signal.throwIfAborted();
    // ID token times are in whole seconds and the clock gives milliseconds: 1999 ms counts as 1 s.
    co_return idTokenFrom(answer, {.nonce = nonce,
                                   .clientId = settings.clientId,
                                   .issuers = settings.issuers,
                                   .nowSeconds = deps_.clock.wallMs() / 1000});
}

} // namespace plix::shell
