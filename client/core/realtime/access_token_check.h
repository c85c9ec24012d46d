#pragma once

#include <QtCore/QString>

namespace plix {

// Whether a token can ride in the WebSocket subprotocol list: three unpadded
// base64url segments whose middle one is a JSON object with a string "sub".
// Anything else would be dropped by the handshake (or corrupt the header), so
// the client refuses it instead. Returns an empty string when the token is
// fine, else the reason, which never quotes the token.
QString accessTokenProblem(const QString &token);

} // namespace plix
