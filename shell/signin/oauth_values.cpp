/*
 * Makes and reads the base64url texts of the sign-in: random tokens, PKCE challenges and decoded
 * token parts all share one encoding.
 */
#include "shell/signin/oauth_values.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QRandomGenerator>

#include <array>

namespace plix::shell {

namespace {
constexpr auto kEncoding = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
}

QString base64UrlText(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toBase64(kEncoding));
}

std::optional<QByteArray> decodeBase64Url(const QByteArray &text) {
    for (const char c : text) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                             c == '_';
        if (!allowed)
            return std::nullopt;
    }
    // Four characters carry three bytes; a single one left over holds 6 bits, too few for a byte.
    if (text.size() % 4 == 1)
        return std::nullopt;
    // For example "QQ" decodes to the byte "A", while "QR" differs only in unused trailing bits
    // and gives nullopt.
    auto decoded = QByteArray::fromBase64Encoding(text, kEncoding | QByteArray::AbortOnBase64DecodingErrors);
    // Re-encoding must give the same text: one spelling per value.
    if (!decoded || decoded.decoded.toBase64(kEncoding) != text)
        return std::nullopt;
    return decoded.decoded;
}

QString randomFlowToken() {
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return base64UrlText(QByteArray(reinterpret_cast<const char *>(words.data()), sizeof(words)));
}

// The 32-byte digest is encoded directly, not as hex, giving 43 characters.
QString codeChallengeFor(const QString &verifier) {
    return base64UrlText(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

} // namespace plix::shell
