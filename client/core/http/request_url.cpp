/*
 * Builds request URLs: buildRequestUrl() joins origin, path and query, and encodeUriComponent()
 * escapes the query's names and values.
 */
#include "core/http/request_url.h"

#include <QtCore/QUrl>

using namespace Qt::StringLiterals;

namespace plix {

QString encodeUriComponent(QStringView text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text.toString(), "!*'()"));
}

QString buildRequestUrl(const QString &origin, const QString &path, const QueryParams &query) {
    QString url = origin.endsWith(u'/') ? origin.chopped(1) : origin;
    url += path;
    QStringList pairs;
    for (const auto &[name, value] : query.entries()) {
        if (value.isNull() || value.isUndefined())
            continue;
        pairs << encodeUriComponent(name) + u'=' + encodeUriComponent(queryValueText(value));
    }
    // Pairs a=1 and b=2 turn /x into /x?a=1&b=2, and /x?y=0 into /x?y=0&a=1&b=2; without pairs no
    // "?" is added.
    if (!pairs.isEmpty())
        url += (url.contains(u'?') ? u'&' : u'?') + pairs.join(u'&');
    return url;
}

} // namespace plix
