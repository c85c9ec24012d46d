#pragma once

#include <QtCore/QString>

namespace plix::devserver::log {

// One line on standard error. Callers pass only texts free of tokens, codes,
// phone numbers, e-mail addresses and message texts.
void info(const QString &line);

// The single place a one-time code appears: for the developer signing in.
void otpCode(const QString &maskedTarget, const QString &code);

} // namespace plix::devserver::log
