/*
 * Parses an image URL strictly and judges it by scheme and host; one without a host, or with a
 * user name or password, is refused whatever its scheme.
 */
#include "core/cards/card_image_url.h"

#include <QtCore/QUrl>

using namespace Qt::StringLiterals;

namespace plix {

bool isAllowedCardImageUrl(const QString &url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty() || !parsed.userInfo().isEmpty())
        return false;
    const QString scheme = parsed.scheme();
    if (scheme == u"https"_s)
        return true;
    if (scheme != u"http"_s)
        return false;
    const QString host = parsed.host();
    return host == u"localhost"_s || host == u"127.0.0.1"_s || host == u"::1"_s;
}

} // namespace plix
