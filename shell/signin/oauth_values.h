#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace plix::shell {

// Unpadded base64url, the only spelling the sign-in reads or writes.
QString base64UrlText(const QByteArray &bytes);
// Strict: only the canonical unpadded base64url text of a value; nullopt for
// padding, other characters or stray bits in the last character.
std::optional<QByteArray> decodeBase64Url(const QByteArray &text);

// 32 bytes of the system's secure source as unpadded base64url (43
// characters). QRandomGenerator::system() aborts rather than return weak
// bytes, so there is no failure to report.
QString randomFlowToken();

// PKCE S256: base64url of the SHA-256 of the verifier's ASCII text.
QString codeChallengeFor(const QString &verifier);

} // namespace plix::shell
