#pragma once

#include <QtCore/QString>

#include <optional>

namespace plix::devserver {

// Sign-in targets. A phone target is "+<area code>/<digits>", an e-mail
// target the trimmed, lower-cased address. Neither is ever logged unmasked.
std::optional<QString> normalizeEmail(const QString &input);
std::optional<QString> normalizePhone(const QString &areaCode, const QString &number);

// "a***@p***.test"
QString maskEmail(const QString &email);
// "+1 ******4567"
QString maskPhone(const QString &phoneTarget);
// Masks either kind of target.
QString maskTarget(const QString &target);

} // namespace plix::devserver
