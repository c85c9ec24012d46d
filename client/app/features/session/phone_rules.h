#pragma once

#include "core/env/market.h"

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

// "(415) 555-0123" while typed; digits beyond ten are dropped.
QString formatUsPhoneNumber(const QString &digits);

// The phone number rules of one market: an empty area code means the
// market's default login area.
class PhoneRules {
public:
    explicit PhoneRules(Market market) : market_(market) {}

    // The area code reduced to its digits, or the default login area.
    QString normalizedAreaCode(const QString &areaCode) const;
    PhoneLimits limitsFor(const QString &areaCode) const;

    // Validity of the digits of `number` in `areaCode`; "886" has its own
    // pattern (an optional "0", then "9" and eight digits).
    bool isValidNumber(const QString &areaCode, const QString &number) const;

    // What the number field shows for raw input: its digits within the
    // area's limit, formatted in the "1" area.
    QString fieldText(const QString &areaCode, const QString &raw) const;

    // The code step's header: "+1 415****0123", or all digits when fewer than seven.
    QString maskedHeader(const QString &areaCode, const QString &number) const;

    // "+<area>/<number>" (a leading "0" dropped for "886"), or nothing for an
    // invalid number: the identity that resend deadlines are kept for.
    std::optional<QString> otpTarget(const QString &areaCode, const QString &number) const;

private:
    Market market_;
};

} // namespace plix::app
