#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace plix::shell {

// What an ID token must be bound to: this flow's nonce, this client and the
// provider's issuers. The signature is the service's to check.
struct IdTokenBinding {
    QString nonce;
    QString clientId;
    QStringList issuers;
    qint64 nowSeconds = 0;
};

// True when `token` is three parts whose middle one is strict unpadded
// base64url of a JSON object with the right `nonce`, `aud` and `iss` and an
// integral `exp` after now.
bool idTokenBound(const QString &token, const IdTokenBinding &binding);

} // namespace plix::shell
