/*
 * Builds the configuration of the application's realtime client. Values set in the environment win
 * over the defaults, the connection rules are then fixed here, and the caller's callbacks are laid
 * over last. The URL and the token are passed as functions, so they are read when the client asks
 * and not when it is built.
 */
#include "core/realtime/app_realtime_client.h"

#include "core/env/base_query.h"
#include "core/env/environment_state.h"
#include "core/realtime/qt_realtime_socket.h"
#include "core/realtime/realtime_events.h"
#include "core/realtime/realtime_session.h"
#include "core/time/clock.h"

#include <QtCore/QUrlQuery>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// An unset override leaves the target as it was; a set one is moved from, so the caller's object
// must not be used afterwards.
template<typename F>
void overlay(F &target, F &override) {
    if (override)
        target = std::move(override);
}

} // namespace

QUrl appRealtimeUrl() {
    QUrl url(resolveWsUrl());
    const QJsonValue version = getBuildQuery().value(u"version"_s);
    // Starts from the URL's own query because setQuery() replaces all of it.
    QUrlQuery query(url);
    query.addQueryItem(u"version"_s, version.isUndefined() || version.isNull() ? QString() : queryValueText(version));
    url.setQuery(query);
    return url;
}

std::unique_ptr<RealtimeClient> createAppRealtimeClient(const AppRealtimeEnvironment &environment,
                                                        RealtimeClientCallbacks overrides) {
    Clock &clock = environment.clock ? *environment.clock : SystemClock::instance();
    RealtimeClientConfig config;
    config.clock = &clock;
    config.wsUrl = environment.wsUrl ? environment.wsUrl : std::function<QUrl()>(appRealtimeUrl);
    // The captured QPointer turns null when the token source is destroyed; the client then gets an
    // empty token and does not connect.
    config.getAccessToken = [tokens = environment.tokens] { return tokens ? tokens->accessToken() : QString(); };
    config.socketFactory = environment.socketFactory ? environment.socketFactory : qtRealtimeSocketFactory(clock);
    config.clientType = environment.inDesktopShell ? u"desktop"_s : u"web"_s;
    config.livenessInBackground = environment.inDesktopShell;
    config.imBigOctopus = true;
    config.acknowledgedOnReceipt = {WS_EVENT_IM_OUTBOX.toString()};
    // Filters one event name only: other events pass unread, and this one passes when its data has
    // the expected form.
    config.acceptsEvent = [bigOctopus = config.imBigOctopus](const WsEnvelope &frame) {
        return frame.event != BIG_OCTOPUS_CHANGED || (bigOctopus && isBigOctopusChangedData(frame.data));
    };
    overlay(config.callbacks.onStatusChange, overrides.onStatusChange);
    overlay(config.callbacks.onTokenRefused, overrides.onTokenRefused);
    return createRealtimeClient(std::move(config));
}

} // namespace plix
