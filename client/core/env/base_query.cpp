/*
 * Builds the query parameters that describe the client build, its market and the system's language
 * and zone. buildCommonQueryParams cleans raw JSON facts into parameters, and composeBaseQuery
 * adds the market and locale ones. getBuildQuery and getBaseQuery feed them from thisBuild and
 * keep the results in function statics, so later calls only copy.
 */
#include "core/env/base_query.h"

#include "core/build_config.h"

#include <QtCore/QLocale>
#include <QtCore/QTimeZone>

#include <cmath>

using namespace Qt::StringLiterals;

namespace plix {

namespace {

// Gives an empty string for a non-string value, so callers treat absent, mistyped and blank text
// alike.
QString trimmedString(const QJsonValue &value) {
    return value.isString() ? value.toString().trimmed() : QString();
}

QString orDefault(const QString &text, const QString &fallback) {
    return text.isEmpty() ? fallback : text;
}

QString buildText(const QJsonValue &build) {
    if (build.isDouble()) {
        const double number = build.toDouble();
        // Drops the fraction, so 42.9 becomes "42". Truncating -0.5 leaves a negative zero, and
        // adding 0.0 removes its sign. Infinities and NaN fall through to "0".
        if (std::isfinite(number))
            return QString::number(std::trunc(number) + 0.0, 'f', 0);
        return u"0"_s;
    }
    return orDefault(trimmedString(build), u"0"_s);
}

// The desktop has no distribution channel, no native flavour and no
// device-identifier source, so deviceId is never added.
CommonQueryInput thisBuild() {
    // The platform "web" is neither "ios" nor "android", so this build sends no platform
    // parameter.
    return {.version = buildAppVersion(), .build = buildNumber(), .platform = u"web"_s};
}

} // namespace

QueryParams buildCommonQueryParams(const CommonQueryInput &input) {
    QueryParams params{{u"cardCatalog"_s, CARD_CATALOG_VERSION},
                       {u"channel"_s, orDefault(trimmedString(input.channel), u"dev"_s)},
                       {u"version"_s, orDefault(trimmedString(input.version), u"0.0.0"_s)},
                       {u"build"_s, buildText(input.build)}};
    if (const QString deviceId = trimmedString(input.deviceId); !deviceId.isEmpty())
        params.set(u"deviceId"_s, deviceId);
    if (input.flavor.isString())
        params.set(u"flavor"_s, input.flavor.toString().trimmed());
    // Lower-cased before the comparison, so " iOS " is sent as "ios"; other names are dropped.
    if (const QString platform = trimmedString(input.platform).toLower();
        platform == u"ios" || platform == u"android")
        params.set(u"platform"_s, platform);
    return params;
}

SystemLocaleFacts systemLocaleFacts() {
    SystemLocaleFacts facts;
    const QStringList languages = QLocale::system().uiLanguages();
    // "C" is the POSIX default, not a language.
    if (!languages.isEmpty() && languages.first() != u"C")
        facts.languageTag = QString(languages.first()).replace(u'_', u'-');
    facts.timeZoneId = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    return facts;
}

QueryParams composeBaseQuery(const CommonQueryInput &input, Market market, const SystemLocaleFacts &locale) {
    QueryParams params = buildCommonQueryParams(input);
    params.set(u"api_region"_s, market == Market::Overseas ? u"global"_s : u"cn"_s);
    if (!locale.languageTag.isEmpty())
        params.set(u"api_lang"_s, locale.languageTag);
    if (!locale.timeZoneId.isEmpty())
        params.set(u"api_tz"_s, locale.timeZoneId);
    return params;
}

QueryParams getBuildQuery() {
    static const QueryParams fixed = buildCommonQueryParams(thisBuild());
    return fixed;
}

QueryParams getBaseQuery(Market market) {
    // Must come before the two queries that use it. All three are set on the first call, so a
    // later change of system language or zone is not seen until the process restarts.
    static const SystemLocaleFacts locale = systemLocaleFacts();
    static const QueryParams overseas = composeBaseQuery(thisBuild(), Market::Overseas, locale);
    static const QueryParams cn = composeBaseQuery(thisBuild(), Market::Cn, locale);
    return market == Market::Overseas ? overseas : cn;
}

} // namespace plix
