/*
 * Turns message text into a checked web URL and answers questions about its host.
 * normalizeMessageLink() comes first; the trust and notice tests then work on the parsed QUrl, and
 * both compare hosts through comparableHost() and isUnder(). The launch settings supply the host
 * list for the notice test.
 */
#include "core/reactions/message_links.h"

#include "core/text/invisible_controls.h"
#include "core/text/trim.h"

#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

const QRegularExpression &schemePattern() {
    static const QRegularExpression pattern(u"^([A-Za-z][A-Za-z0-9+.\\-]*):"_s);
    return pattern;
}

// "example.com:8080", "a.b.example:443/path": a dotted host and a port, which
// would otherwise read as a scheme.
const QRegularExpression &hostPortPattern() {
    static const QRegularExpression pattern(u"^[A-Za-z0-9\\-]+(\\.[A-Za-z0-9\\-]+)+:[0-9]{1,5}(?:[/?#]|$)"_s);
    return pattern;
}

// Labels have 1 to 63 letters, digits or hyphens and neither start nor end with a hyphen; the
// lookahead limits the whole name to 253 characters.
const QRegularExpression &hostNamePattern() {
    static const QRegularExpression pattern(
        u"^(?=.{1,253}$)([A-Za-z0-9](?:[A-Za-z0-9\\-]{0,61}[A-Za-z0-9])?)(\\.[A-Za-z0-9](?:[A-Za-z0-9\\-]{0,61}[A-Za-z0-9])?)*$"_s);
    return pattern;
}

QString withoutFinalDot(QString host) {
    if (host.endsWith(u'.'))
        host.chop(1);
    return host;
}

// Expects `host` already in lower case without a final dot; only the suffix is cleaned here. The
// dot added before the suffix keeps the match on label boundaries: "a.plix.cn" is under "plix.cn",
// but "notplix.cn" is not. An empty suffix matches nothing.
bool isUnder(const QString &host, QString suffix) {
    suffix = withoutFinalDot(suffix.toLower());
    if (suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    if (suffix.isEmpty() || host.isEmpty())
        return false;
    return host == suffix || host.endsWith(u'.' + suffix);
}

} // namespace

std::optional<QUrl> normalizeMessageLink(const QString &text) {
    QString link = trim(text);
    // Browsers commonly read a backslash as a slash, so a link with one could open a different
    // host from the one QUrl finds.
    if (link.isEmpty() || containsInvisibleControl(link) || link.contains(u' ') || link.contains(u'\\'))
        return std::nullopt;
    const auto scheme = schemePattern().match(link);
    if (scheme.hasMatch()) {
        const QString name = scheme.captured(1).toLower();
        if (name != u"http" && name != u"https") {
            if (!hostPortPattern().match(link).hasMatch())
                return std::nullopt;
            link.prepend(u"https://"_s);
        }
    } else {
        link.prepend(u"https://"_s);
    }
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString parsedScheme = url.scheme().toLower();
    if (parsedScheme != u"http" && parsedScheme != u"https")
        return std::nullopt;
    return url;
}

QString comparableHost(const QUrl &url) {
    return withoutFinalDot(url.host().toLower());
}

bool isTrustedLinkHost(const QUrl &url, const QStringList &suffixes) {
    const QString host = comparableHost(url);
    return std::any_of(suffixes.begin(), suffixes.end(), [&host](const QString &suffix) { return isUnder(host, suffix); });
}

QStringList trustedLinkHostSuffixes(Market market) {
    switch (market) {
    case Market::Cn:
        return {u"plix.cn"_s};
    case Market::Overseas:
        break;
    }
    return {u"plix.app"_s, u"plix.social"_s};
}

bool skipsLinkNotice(const QUrl &url, const QStringList &noticeSkipHosts) {
    if (!url.userName().isEmpty() || !url.password().isEmpty())
        return false;
    const QString host = comparableHost(url);
    return std::any_of(noticeSkipHosts.begin(), noticeSkipHosts.end(), [&host](const QString &entry) {
        // The pattern is stricter than isUnder(): an entry such as ".example.com" is ignored here
        // because a label cannot be empty, although isUnder() would accept it.
        return hostNamePattern().match(withoutFinalDot(entry)).hasMatch() && isUnder(host, entry);
    });
}

MessageLinkSettings readMessageLinkSettings(const QJsonObject &launchSettings) {
    const QJsonObject config = launchSettings.value(u"messageLinkConfig"_s).toObject();
    // Only a JSON false switches off. A missing key, null, 0 or the string "false" leaves the
    // switch on, and so does a missing messageLinkConfig.
    const auto on = [&config](const QString &key) { return config.value(key) != QJsonValue(false); };
    MessageLinkSettings settings{.linkEnabled = on(u"linkEnabled"_s),
                                 .previewEnabled = on(u"previewEnabled"_s),
                                 .openInApp = on(u"openInApp"_s)};
    for (const QJsonValue &host : config.value(u"noticeSkipHosts"_s).toArray()) {
        if (host.isString())
            settings.noticeSkipHosts << host.toString();
    }
    return settings;
}

} // namespace plix
