#pragma once

#include "core/errors/error.h"

namespace plix {

// Failures of private mode; callers branch on the subclass or on message().
class PrivacyError : public Error {
public:
    explicit PrivacyError(QString message);
};

// A service call that did not answer within its deadline.
class PrivacyTimeoutError : public PrivacyError {
public:
    PrivacyTimeoutError();
};

// An answer about another account than the signed-in one.
class PrivacyAccountMismatchError : public PrivacyError {
public:
    PrivacyAccountMismatchError();
};

// A change asked for while the settings are not known or a save is running.
class PrivacySettingsUnavailableError : public PrivacyError {
public:
    PrivacySettingsUnavailableError();
};

// A change whose answer does not show it applied on top of the version it
// was based on.
class PrivacyUpdateUnconfirmedError : public PrivacyError {
public:
    PrivacyUpdateUnconfirmedError();
};

} // namespace plix
