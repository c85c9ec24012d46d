#pragma once

#include <QtCore/QString>

#include <optional>

namespace plix {

class ApiResponseError;

// The area code a phone sign-in uses when the caller gives none.
inline const QString kDefaultOtpAreaCode = QStringLiteral("86");
inline constexpr int kOtpResendSeconds = 60;

// Trimmed and lower-cased.
QString normalizeEmail(const QString &email);

// The countdown a failed code request asks for: a 429 limited to this
// destination with a whole retryAfterSeconds from 1 to kOtpResendSeconds.
std::optional<int> destinationRetrySeconds(const ApiResponseError &error);

} // namespace plix
