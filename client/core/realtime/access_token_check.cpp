/*
 * Judges only the shape of a token, from the cheapest test to the dearest: segment count,
 * alphabet, decoding, then the claims. The first test that fails decides the reason returned.
 */
#include "core/realtime/access_token_check.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

bool isBase64UrlChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-'
        || u == u'_';
}

} // namespace

QString accessTokenProblem(const QString &token) {
    // Empty parts are kept by split(), so "a..c" passes the count with three segments and is
    // caught by the empty check below. An empty token yields one segment and fails the count.
    const QList<QStringView> segments = QStringView(token).split(u'.');
    if (segments.size() != 3)
        return u"access token is not three dot-separated segments"_s;
    for (QStringView segment : segments) {
        if (segment.isEmpty())
            return u"access token has an empty segment"_s;
        for (QChar c : segment) {
            if (!isBase64UrlChar(c))
                return u"access token has characters outside unpadded base64url"_s;
        }
    }
    const auto decoded = QByteArray::fromBase64Encoding(segments[1].toLatin1(),
                                                        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals
                                                            | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return u"access token claims are not base64url"_s;
    const QJsonDocument claims = QJsonDocument::fromJson(*decoded);
    // Text that is not JSON gives a null document, for which isObject() is false, so it needs no
    // separate test.
    if (!claims.isObject() || !claims.object().value("sub"_L1).isString())
        return u"access token claims carry no string subject"_s;
    return {};
}

} // namespace plix
