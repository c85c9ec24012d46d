/*
 * Decides whether a URL may open in the in-app web screen, and returns its normalised text. Both
 * public checks share normalisedSafeUrl, which first tests the raw string, then parses it and
 * looks at scheme, user info and parameter names. safeWebUrl stops there, so an https page passes
 * it whatever its origin; trustedWebUrl also demands a listed origin and a campaign path.
 */
#include "core/routing/web_link_trust.h"

#include "core/env/web_trust.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

constexpr qsizetype kMaxUrlLength = 4096;

bool hasForbiddenCharacter(const QString &url) {
    return std::any_of(url.cbegin(), url.cend(), [](QChar c) {
        return c.unicode() < 32 || c == u'\\' || c.isSpace();
    });
}

// Names are compared without "_" and "-" and ignoring case.
bool isSensitiveName(QString name) {
    // "Access_Token" becomes "accesstoken" and is caught by its ending, "redirect-uri" becomes
    // "redirecturi" and is caught by its start. "tokenId" passes, as "token" is matched only at
    // the end.
    name.remove(u'_').remove(u'-');
    name = name.toLower();
    static const QStringList exact{u"authorization"_s, u"code"_s,     u"codeverifier"_s, u"codechallenge"_s,
                                   u"state"_s,         u"password"_s, u"secret"_s,       u"returnurl"_s};
    return name.endsWith(u"token"_s) || name.startsWith(u"redirect"_s) || name.startsWith(u"callback"_s) ||
           exact.contains(name);
}

bool carriesSensitiveParameter(const QString &queryString) {
    const QUrlQuery query(queryString);
    // Names are decoded before the comparison, so "%74oken" is seen as "token".
    const auto items = query.queryItems(QUrl::FullyDecoded);
    return std::any_of(items.cbegin(), items.cend(),
                       [](const auto &item) { return isSensitiveName(item.first); });
}

bool isLoopbackHost(const QString &host) {
    return host == u"localhost"_s || host == u"127.0.0.1"_s || host == u"10.0.2.2"_s || host == u"::1"_s;
}

// Leaves scheme, host and port. A port written out stays part of the text, so an origin with
// ":443" differs from the same one without it.
QString originOf(const QUrl &url) {
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString(QUrl::FullyEncoded);
}

bool isTrustedOrigin(const QUrl &url, const WebLinkTrust &trust) {
    const QString origin = originOf(url);
    // Candidates go through the same reduction, so a listed origin may end in a slash or carry a
    // path. An empty list matches nothing, which also rules out local http.
    return std::any_of(trust.origins.cbegin(), trust.origins.cend(), [&](const QString &candidate) {
        const QUrl parsed(candidate, QUrl::StrictMode);
        return parsed.isValid() && originOf(parsed) == origin;
    });
}

std::optional<QUrl> normalisedSafeUrl(const QString &url, const WebLinkTrust &trust) {
    if (url.size() > kMaxUrlLength || url.isEmpty() || hasForbiddenCharacter(url))
        return std::nullopt;
    QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative() || parsed.host().isEmpty())
        return std::nullopt;
    const QString scheme = parsed.scheme();
    const bool https = scheme == u"https"_s;
    const bool localHttp = scheme == u"http"_s && trust.allowLocalHttp && isTrustedOrigin(parsed, trust) &&
                           isLoopbackHost(parsed.host());
    if (!https && !localHttp)
        return std::nullopt;
    if (!parsed.userName().isEmpty() || !parsed.password().isEmpty())
        return std::nullopt;
    // The fragment is read as a query too, since sign-in flows can return tokens after the "#".
    if (carriesSensitiveParameter(parsed.query(QUrl::FullyEncoded)) ||
        carriesSensitiveParameter(parsed.fragment(QUrl::FullyEncoded)))
        return std::nullopt;
    // Resolves "." and ".." segments, so "/a/../b" becomes "/b"; an empty path then becomes "/",
    // giving both spellings of a site's root one form.
    parsed = parsed.adjusted(QUrl::NormalizePathSegments);
    if (parsed.path().isEmpty())
        parsed.setPath(u"/"_s);
    return parsed;
}

// The path as written, between the authority and the query or fragment.
QString rawPathOf(const QString &url) {
    const qsizetype authority = url.indexOf(u"://"_s);
    if (authority < 0)
        return {};
    // Whichever delimiter comes first ends the authority. If that is "?" or "#", there is no path,
    // and a slash later in the query is not mistaken for one.
    const qsizetype start = url.indexOf(QRegularExpression(u"[/?#]"_s), authority + 3);
    if (start < 0 || url.at(start) != u'/')
        return {};
    const qsizetype end = url.indexOf(QRegularExpression(u"[?#]"_s), start);
    return url.mid(start, end < 0 ? -1 : end - start);
}

} // namespace

WebLinkTrust webLinkTrust(const WebTrust &trust) {
    // Local http is off here, so trust built this way admits https only.
    return {trust.origins, false};
}

std::optional<QString> safeWebUrl(const QString &url, const WebLinkTrust &trust) {
    const auto safe = normalisedSafeUrl(url, trust);
    if (!safe)
        return std::nullopt;
    return safe->toString(QUrl::FullyEncoded);
}

std::optional<QString> trustedWebUrl(const QString &url, const WebLinkTrust &trust) {
    const auto safe = normalisedSafeUrl(url, trust);
    if (!safe || !isTrustedOrigin(*safe, trust))
        return std::nullopt;
    const QString path = safe->path(QUrl::FullyEncoded);
    static const QRegularExpression campaign(u"^/campaigns/[a-z0-9][a-z0-9-]{2,79}$"_s);
    // Comparing with the path as written refuses "/x/../campaigns/spring", although it normalises
    // to a campaign path. The slug has 3 to 80 characters: one letter or digit, then 2 to 79 more
    // that may include "-".
    if (rawPathOf(url) != path || !campaign.match(path).hasMatch())
        return std::nullopt;
    return safe->toString(QUrl::FullyEncoded);
}

} // namespace plix
