#pragma once

// How a link found in a message is read before anything opens it. Trust is
// decided by the host the URL parser finds, never by looking at the text, so
// "https://trusted.tld@evil.tld" and "https://evil.tld/?trusted.tld" are
// evil.tld's.

#include "core/env/market.h"

#include <QtCore/QJsonObject>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

namespace plix {

// Trimmed; http and https kept, "host.tld:port/..." and scheme-less text
// made https. Other schemes and anything that is not a URL with a host give
// nothing.
std::optional<QUrl> normalizeMessageLink(const QString &text);

// The host as compared: lower case, without a final dot.
QString comparableHost(const QUrl &url);

// Whether the host is one of `suffixes` or under one, label by label; the
// port plays no part.
bool isTrustedLinkHost(const QUrl &url, const QStringList &suffixes);

// The service's own web domains, which open without a check.
QStringList trustedLinkHostSuffixes(Market market);

// Whether the "leaving the app" notice is skipped for this URL: its host is
// equal to or under a valid entry (a host name of at most 253 characters),
// and it names no user or password.
bool skipsLinkNotice(const QUrl &url, const QStringList &noticeSkipHosts);

// The launch settings' "messageLinkConfig"; each switch is on unless false.
struct MessageLinkSettings {
    bool linkEnabled = true;
    bool previewEnabled = true;
    bool openInApp = true;
    QStringList noticeSkipHosts;
};
MessageLinkSettings readMessageLinkSettings(const QJsonObject &launchSettings);

} // namespace plix
