/*
 * Judges a link by its scheme and host alone: only http and https pass, and the deny list is asked
 * before the allow list, so a host on both is refused.
 */
#include "devserver/link_check.h"

#include <QtCore/QUrl>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

bool listed(const QString &host, const QStringList &hosts) {
    return std::any_of(hosts.begin(), hosts.end(), [&host](const QString &entry) {
        // The added dot makes a.blocked.test match blocked.test, but not notblocked.test.
        const QString name = entry.toLower();
        return host == name || host.endsWith(u'.' + name);
    });
}

} // namespace

bool LinkCheck::allows(const QString &url) const {
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != u"http" && scheme != u"https"))
        return false;
    QString host = parsed.host().toLower();
    // "blocked.test." names the same host as "blocked.test" and must match the same entries.
    if (host.endsWith(u'.'))
        host.chop(1);
    if (host.isEmpty() || listed(host, deny_))
        return false;
    return allow_.isEmpty() || listed(host, allow_);
}

void LinkCheck::configure(QStringList allow, QStringList deny) {
    allow_ = std::move(allow);
    deny_ = std::move(deny);
}

} // namespace plix::devserver
