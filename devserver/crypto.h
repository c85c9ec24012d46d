#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace plix::devserver::crypto {

// Bytes from the operating system's secure random source.
QByteArray randomBytes(int count);
// A random unpadded base64url token of `byteCount` random bytes.
QString randomToken(int byteCount = 32);
// `count` decimal digits drawn uniformly from the secure source.
QString randomDigits(int count);

QByteArray sha256(const QByteArray &data);
QByteArray hmacSha256(const QByteArray &key, const QByteArray &data);
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

QByteArray base64UrlEncode(const QByteArray &data);
// Strict: only the canonical unpadded base64url text of a value; nullopt otherwise.
std::optional<QByteArray> base64UrlDecode(const QByteArray &text);

} // namespace plix::devserver::crypto
