/*
 * Collects service address overrides from build settings and from run-time input. At run time
 * pick() chooses the source, acceptUrl() checks scheme and host, and a refused address becomes an
 * error message instead of a value. addRuntimeOverrideOptions() must register the options, and the
 * parser must have parsed, before readRuntimeOverrides() queries it.
 */
#include "core/env/environment_overrides.h"

#include "core/build_config.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>

using namespace Qt::StringLiterals;

namespace plix {

namespace {

const QString kApiOriginOption = u"api-origin"_s;
const QString kWsUrlOption = u"ws-url"_s;

std::optional<QString> nonEmpty(const QString &text) {
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

bool isLoopbackHost(const QString &host) {
    if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

// Plain-text schemes are allowed only where nothing leaves the machine.
std::optional<QUrl> acceptUrl(const QString &text, const QString &secureScheme, const QString &plainScheme) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // Text without a scheme, such as "myhost", parses as a relative path with no host and is
    // refused here.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasFragment())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == secureScheme)
        return url;
    if (scheme == plainScheme && isLoopbackHost(url.host()))
        return url;
    return std::nullopt;
}

std::optional<QString> pick(const QCommandLineParser &parser, const QString &option,
                            const QProcessEnvironment &environment, const QString &variable) {
    // A set option wins even when its value is empty: the variable is then not consulted, and the
    // caller treats the empty text as no override.
    if (parser.isSet(option))
        return parser.value(option);
    if (environment.contains(variable))
        return environment.value(variable);
    return std::nullopt;
}

} // namespace

EnvironmentOverride buildEnvironmentOverride() {
    return {nonEmpty(buildApiOriginOverride()), nonEmpty(buildWsUrlOverride())};
}

std::optional<QString> acceptApiOrigin(const QString &text) {
    const auto url = acceptUrl(text, u"https"_s, u"http"_s);
    // A lone "/" is tolerated because RemovePath drops it below: "myhost:8443/" after the scheme
    // ends as "myhost:8443". A longer path or a query would be lost or misplaced in an origin, so
    // it is refused.
    if (!url || url->hasQuery() || (!url->path().isEmpty() && url->path() != u"/"))
        return std::nullopt;
    return url->toString(QUrl::RemovePath | QUrl::FullyEncoded);
}

std::optional<QString> acceptWsUrl(const QString &text) {
    const auto url = acceptUrl(text, u"wss"_s, u"ws"_s);
    if (!url)
        return std::nullopt;
    // Path and query stay, since this is a full URL and not just an origin.
    return url->toString(QUrl::FullyEncoded);
}

void addRuntimeOverrideOptions(QCommandLineParser &parser) {
    parser.addOption({kApiOriginOption, u"API origin of the service (https, or http on a loopback host)."_s,
                      u"URL"_s});
    parser.addOption({kWsUrlOption, u"Realtime URL of the service (wss, or ws on a loopback host)."_s, u"URL"_s});
}

RuntimeOverrides readRuntimeOverrides(const QCommandLineParser &parser, const QProcessEnvironment &environment) {
    RuntimeOverrides result;
    // Text of spaces only is not empty, so it reaches the check, is trimmed to an invalid URL and
    // is reported as refused.
    if (const auto text = pick(parser, kApiOriginOption, environment, u"PLIX_API_ORIGIN"_s); text && !text->isEmpty()) {
        result.addresses.apiBaseUrl = acceptApiOrigin(*text);
        if (!result.addresses.apiBaseUrl)
            result.errors << u"API origin refused (use https, or http on a loopback host): "_s + *text;
    }
    if (const auto text = pick(parser, kWsUrlOption, environment, u"PLIX_WS_URL"_s); text && !text->isEmpty()) {
        result.addresses.wsUrl = acceptWsUrl(*text);
        if (!result.addresses.wsUrl)
            result.errors << u"Realtime URL refused (use wss, or ws on a loopback host): "_s + *text;
    }
    return result;
}

} // namespace plix
