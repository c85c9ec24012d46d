/*
 * Holds at most one web page between the request for it and the moment it can be opened, and reads
 * such requests from links. A stash that passes its checks overwrites the pending page and stamps
 * it with wall time; consuming empties the slot and judges that stamp.
 */
#include "core/routing/web_intent.h"

#include "core/time/clock.h"

#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

using namespace Qt::StringLiterals;

namespace plix {

WebIntentStore::WebIntentStore(Clock &clock, std::function<WebLinkTrust()> trust)
    : clock_(clock), trust_(std::move(trust)) {}

bool WebIntentStore::stash(const QString &url, const QString &source, const std::optional<QString> &id) {
    const auto safe = safeWebUrl(url, trust_ ? trust_() : WebLinkTrust());
    if (!safe)
        return false;
    // Runs after the URL check because remember() records the id: a push refused for its URL does
    // not use its id up.
    if (source == u"push"_s && (!id || !pushIds_.remember(*id)))
        return false;
    pending_ = WebIntent{*safe, source, clock_.wallMs()};
    return true;
}

bool WebIntentStore::isValid(const WebIntent &intent) const {
    const qint64 age = clock_.wallMs() - intent.at;
    return age >= 0 && age < kWebIntentTtlMs;
}

std::optional<WebIntent> WebIntentStore::consume() {
    // Emptied before the age check, so an expired page is dropped as well.
    auto taken = std::exchange(pending_, std::nullopt);
    if (!taken || !isValid(*taken))
        return std::nullopt;
    return taken;
}

void WebIntentStore::environmentChanged() {
    pending_.reset();
    pushIds_.clear();
}

std::optional<QString> parseWebIntent(const QString &link, const WebLinkTrust &trust) {
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const bool schemeForm = url.scheme() == u"plix"_s && url.host() == u"web"_s &&
                            (url.path().isEmpty() || url.path() == u"/"_s);
    const bool pathForm = url.scheme().isEmpty() && url.host().isEmpty() && url.path() == u"/web"_s;
    if (!schemeForm && !pathForm)
        return std::nullopt;
    const QStringList targets = QUrlQuery(url).allQueryItemValues(u"targetUrl"_s, QUrl::FullyDecoded);
    if (targets.size() != 1)
        return std::nullopt;
    return safeWebUrl(targets.first(), trust);
}

} // namespace plix
