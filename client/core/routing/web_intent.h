#pragma once

#include "core/routing/push_id_memory.h"
#include "core/routing/web_link_trust.h"

#include <QtCore/QString>

#include <functional>
#include <optional>

namespace plix {

class Clock;

struct WebIntent {
    QString targetUrl; // normalised, passed the web-link trust check
    QString source;    // "push", "login", "link", ...
    qint64 at = 0;     // wall time of the stash

    bool operator==(const WebIntent &) const = default;
};

inline constexpr qint64 kWebIntentTtlMs = 900'000;

// A web page to open once the guard can: kept in memory only.
class WebIntentStore {
public:
    // `clock` must outlive the store; `trust` is read at each stash.
    WebIntentStore(Clock &clock, std::function<WebLinkTrust()> trust);

    // False when refused: an untrusted URL, or for source "push" a missing,
    // too long or already handled id.
    bool stash(const QString &url, const QString &source, const std::optional<QString> &id = std::nullopt);
    // Takes the pending intent; one older than 15 minutes comes back as none.
    std::optional<WebIntent> consume();
    const std::optional<WebIntent> &pending() const { return pending_; }
    bool isValid(const WebIntent &intent) const;

    // Sign-out, or another user signed in.
    void clearPending() { pending_.reset(); }
    // Another environment: nothing from the old one is followed.
    void environmentChanged();

private:
    Clock &clock_;
    std::function<WebLinkTrust()> trust_;
    std::optional<WebIntent> pending_;
    PushIdMemory pushIds_;
};

// The target of a "plix://web?targetUrl=..." link or the in-app path
// "/web?targetUrl=...", with exactly one targetUrl, after the trust check.
std::optional<QString> parseWebIntent(const QString &link, const WebLinkTrust &trust);

} // namespace plix
