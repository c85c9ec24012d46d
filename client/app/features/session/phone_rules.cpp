/*
 * Reduces typed phone text to plain digits and applies one area's rules to it: the allowed
 * lengths, the text the field shows, the masked header and the target string for one-time codes.
 * The PhoneRules methods first pass the area code through normalizedAreaCode, so "+1" and "1"
 * behave alike and an area without digits falls back to the market's default. otpTarget builds on
 * isValidNumber, so an invalid number never gets a target.
 */
#include "app/features/session/phone_rules.h"

#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace plix::app {

// Keeps ASCII 0 to 9 only; digits of other scripts, such as full-width ones, are dropped like
// punctuation.
QString digitsOnly(const QString &text) {
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

QString PhoneRules::normalizedAreaCode(const QString &areaCode) const {
    const QString digits = digitsOnly(areaCode);
    return digits.isEmpty() ? defaultLoginAreaCode(market_) : digits;
}

PhoneLimits PhoneRules::limitsFor(const QString &areaCode) const {
    const QString area = normalizedAreaCode(areaCode);
    if (area == u"86")
        return {kCnPhoneDigitsLength, kCnPhoneDigitsLength, kCnPhoneDigitsLength};
    if (area == u"852" || area == u"853")
        return {8, 8, 8};
    if (area == u"886")
        return {9, 10, 10};
    if (area == u"1")
        return {kUsPhoneDigitsLength, kUsPhoneDigitsLength, 14};
    return {kInternationalPhoneMinLength, kInternationalPhoneMaxLength, kInternationalPhoneMaxLength};
}

bool PhoneRules::isValidNumber(const QString &areaCode, const QString &number) const {
    const QString digits = digitsOnly(number);
    if (normalizedAreaCode(areaCode) == u"886") {
        static const QRegularExpression taiwanMobile(u"^0?9\\d{8}$"_s);
        return taiwanMobile.match(digits).hasMatch();
    }
    const PhoneLimits limits = limitsFor(areaCode);
    return digits.size() >= limits.fewestDigits && digits.size() <= limits.mostDigits;
}

QString formatUsPhoneNumber(const QString &input) {
    const QString digits = digitsOnly(input).left(kUsPhoneDigitsLength);
    if (digits.isEmpty())
        return {};
    // The ")" waits for the fourth digit: "415" gives "(415" and "4155" gives "(415) 5".
    // Backspacing to three digits therefore isn't undone by the reformatting.
    if (digits.size() <= 3)
        return u"("_s + digits;
    if (digits.size() <= 6)
        return u"("_s + digits.left(3) + u") "_s + digits.mid(3);
    return u"("_s + digits.left(3) + u") "_s + digits.mid(3, 3) + u"-"_s + digits.mid(6);
}

QString PhoneRules::fieldText(const QString &areaCode, const QString &raw) const {
    if (normalizedAreaCode(areaCode) == u"1")
        return formatUsPhoneNumber(raw);
    return digitsOnly(raw).left(limitsFor(areaCode).inputLengthLimit);
}

QString PhoneRules::maskedHeader(const QString &areaCode, const QString &number) const {
    const QString digits = digitsOnly(number);
    const QString prefix = u"+"_s + normalizedAreaCode(areaCode) + u" "_s;
    // Seven is the shortest length at which the first three and last four digits don't overlap.
    if (digits.size() < 7)
        return prefix + digits;
    return prefix + digits.left(3) + u"****"_s + digits.right(4);
}

std::optional<QString> PhoneRules::otpTarget(const QString &areaCode, const QString &number) const {
    if (!isValidNumber(areaCode, number))
        return std::nullopt;
    const QString area = normalizedAreaCode(areaCode);
    QString digits = digitsOnly(number);
    // "0912345678" and "912345678" both become "+886/912345678", so both spellings share one
    // resend deadline.
    if (area == u"886" && digits.startsWith(u'0'))
        digits.remove(0, 1);
    return u"+"_s + area + u"/"_s + digits;
}

} // namespace plix::app
