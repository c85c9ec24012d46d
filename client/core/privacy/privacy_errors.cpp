/*
 * Gives each privacy failure its fixed message; all pass the same name, "PrivacyError", to the
 * base, so only the C++ type or the message text tells them apart.
 */
#include "core/privacy/privacy_errors.h"

using namespace Qt::StringLiterals;

namespace plix {

PrivacyError::PrivacyError(QString message) : Error(u"PrivacyError"_s, std::move(message)) {}

PrivacyTimeoutError::PrivacyTimeoutError() : PrivacyError(u"Privacy request timeout"_s) {}

PrivacyAccountMismatchError::PrivacyAccountMismatchError() : PrivacyError(u"Privacy account mismatch"_s) {}

PrivacySettingsUnavailableError::PrivacySettingsUnavailableError()
    : PrivacyError(u"Privacy settings unavailable"_s) {}

PrivacyUpdateUnconfirmedError::PrivacyUpdateUnconfirmedError() : PrivacyError(u"Privacy update unconfirmed"_s) {}

} // namespace plix
