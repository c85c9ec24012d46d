#pragma once

#include <QtCore/QString>

#include <optional>

namespace plix::app {

inline constexpr int kCnPhoneDigitsLength = 11;
inline constexpr int kUsPhoneDigitsLength = 10;
inline constexpr int kInternationalPhoneMinLength = 6;
inline constexpr int kInternationalPhoneMaxLength = 15;

// How many digits a number may have in an area, and how many characters its
// field takes (the "1" area leaves room for the formatted number).
struct PhoneLimits {
    int fewestDigits;
    int mostDigits;
    int inputLengthLimit;
};

QString digitsOnly(const QString &text);

// The area code reduced to its digits; empty means the default login area.
QString normalizedAreaCode(const QString &areaCode);
PhoneLimits phoneLimitsFor(const QString &areaCode);

// Validity of the digits of `number` in `areaCode`; "886" has its own
// pattern (an optional "0", then "9" and eight digits).
bool isValidPhoneNumber(const QString &areaCode, const QString &number);

// "(415) 555-0123" while typed; digits beyond ten are dropped.
QString formatUsPhoneNumber(const QString &digits);

// What the number field shows for raw input: its digits within the area's
// limit, formatted in the "1" area.
QString phoneFieldText(const QString &areaCode, const QString &raw);

// The code step's header: "+1 415****0123", or all digits when fewer than seven.
QString maskedPhoneHeader(const QString &areaCode, const QString &number);

// "+<area>/<number>" (a leading "0" dropped for "886"), or nothing for an
// invalid number: the identity that resend deadlines are kept for.
std::optional<QString> phoneOtpTarget(const QString &areaCode, const QString &number);

} // namespace plix::app
