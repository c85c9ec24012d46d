#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace plix {

struct WebTrust;

// What the in-app web screen and web intents trust.
struct WebLinkTrust {
    QStringList origins;
    bool allowLocalHttp = false; // http only to a trusted origin on a loopback host
};

WebLinkTrust webLinkTrust(const WebTrust &trust);

// The URL in normalised form when it may open in the in-app web screen: at
// most 4096 characters without white space, backslashes or control
// characters; https (or local http when allowed); no user name or password;
// no query or fragment parameter that looks like a credential or a redirect.
std::optional<QString> safeWebUrl(const QString &url, const WebLinkTrust &trust);

// As safeWebUrl, and a campaign page ("/campaigns/<slug>") of a trusted origin
// whose path needed no normalising.
std::optional<QString> trustedWebUrl(const QString &url, const WebLinkTrust &trust);

} // namespace plix
