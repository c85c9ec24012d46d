/*
 * Provides random values, hashing and strict base64url text on top of Qt. The functions keep no
 * state of their own; tokens are random bytes passed through the encoder, and the decoder uses the
 * same encoder to check its result.
 */
#include "devserver/crypto.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QMessageAuthenticationCode>
#include <QtCore/QRandomGenerator>

namespace plix::devserver::crypto {

QByteArray randomBytes(int count) {
    // Left uninitialized because the loop writes every byte; bounded(256) yields 0 to 255.
    QByteArray out(count, Qt::Uninitialized);
    auto *generator = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<char>(generator->bounded(256));
    return out;
}

QString randomToken(int byteCount) {
    return QString::fromLatin1(base64UrlEncode(randomBytes(byteCount)));
}

// Returned as text because leading zeros count: "0042" is a valid result for four digits.
QString randomDigits(int count) {
    QString out;
    out.reserve(count);
    auto *generator = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        out.append(QChar(u'0' + generator->bounded(10)));
    return out;
}

QByteArray sha256(const QByteArray &data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

QByteArray hmacSha256(const QByteArray &key, const QByteArray &data) {
    // Qt takes the message first and the key second, the reverse of this function.
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the full length, so the time doesn't show where the first
    // mismatch is.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QByteArray base64UrlEncode(const QByteArray &data) {
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

std::optional<QByteArray> base64UrlDecode(const QByteArray &text) {
    for (char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_';
        if (!ok)
            return std::nullopt;
    }
    // One leftover character holds 6 bits, too few for a byte.
    if (text.size() % 4 == 1)
        return std::nullopt;
    // For example, "QQ" decodes to "A", but "QR" is refused because "A" encodes back to "QQ".
    auto result = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    // Only the canonical spelling: the unused low bits of the last character
    // must be zero, so one value has one text.
    if (!result || base64UrlEncode(*result) != text)
        return std::nullopt;
    return *result;
}

} // namespace plix::devserver::crypto
