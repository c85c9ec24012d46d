/*
 * Decides which storage addresses the client accepts and builds the URL under which a stored
 * object is found.
 */
#include "core/uploads/storage_address.h"

#include "core/uploads/upload_error.h"

#include <QtNetwork/QHostAddress>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

bool isLoopbackHost(const QString &host) {
    if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0)
        return true;
    // Only a literal IP address parses here. Any other host name gives a null address and is
    // refused without a DNS lookup.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QUrl allowedStorageUrl(const QString &text) {
    // Strict mode makes malformed text invalid instead of repairing it, so the checks apply to the
    // address as given.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool allowed = url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() &&
                         (scheme == u"https"_s || (scheme == u"http"_s && isLoopbackHost(url.host())));
    if (!allowed)
        throw UploadError(UploadErrorCode::SignatureFailed, u"The storage address is not allowed."_s);
    return url;
}

QString storedObjectUrl(const StorageFormSignature &signature) {
    if (signature.signUrl)
        return *signature.signUrl;
    // Host "h//" and key "/a/b.jpg" give "h/a/b.jpg"; slashes inside the key are kept.
    QStringView host = signature.host;
    while (host.endsWith(u'/'))
        host.chop(1);
    QStringView key = signature.objectKey;
    while (key.startsWith(u'/'))
        key = key.mid(1);
    QString url = host.toString();
    url += u'/';
    url += key;
    return url;
}

} // namespace plix
