/*
 * Turns typed e-mail addresses and phone numbers into one canonical text per target, and masks
 * that text for display. The normalizers return nullopt for input they reject; the mask functions
 * expect the canonical form and fall back to "***" when its separator is missing.
 */
#include "devserver/identity.h"

#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

QString digitsOf(const QString &text) {
    QString out;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            out.append(c);
    }
    return out;
}

// Accepts the separators people type in a number and nothing else.
bool onlyPhoneCharacters(const QString &text) {
    static const QRegularExpression allowed(u"^[0-9 ()\\-.+]*$"_s);
    return allowed.match(text).hasMatch();
}

// The number of stars is fixed, so the length of the hidden part does not show.
QString maskPart(const QString &part) {
    if (part.isEmpty())
        return part;
    return part.left(1) + u"***"_s;
}

} // namespace

std::optional<QString> normalizeEmail(const QString &input) {
    static const QRegularExpression shape(u"^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"_s);
    const QString email = input.trimmed().toLower();
    if (email.size() > 254 || !shape.match(email).hasMatch())
        return std::nullopt;
    return email;
}

std::optional<QString> normalizePhone(const QString &areaCodeInput, const QString &numberInput) {
    // Checked before the digits are extracted; otherwise "12a34" would quietly become "1234".
    if (!onlyPhoneCharacters(areaCodeInput) || !onlyPhoneCharacters(numberInput))
        return std::nullopt;
    const QString area = digitsOf(areaCodeInput);
    QString number = digitsOf(numberInput);
    if (area.isEmpty() || area.size() > 4 || area.startsWith(u'0'))
        return std::nullopt;
    int fewest = 6;
    int most = 15;
    if (area == u"86"_s) {
        fewest = most = 11;
    } else if (area == u"852"_s || area == u"853"_s) {
        fewest = most = 8;
    } else if (area == u"886"_s) {
        // The leading zero is optional: "0912345678" and "912345678" both end up as the nine
        // digits "912345678", so both spellings give one target.
        static const QRegularExpression taiwan(u"^0?9\\d{8}$"_s);
        if (!taiwan.match(number).hasMatch())
            return std::nullopt;
        if (number.startsWith(u'0'))
            number.remove(0, 1);
        fewest = most = 9;
    } else if (area == u"1"_s) {
        fewest = most = 10;
    }
    if (number.size() < fewest || number.size() > most)
        return std::nullopt;
    // Area "1" with "(555) 010-0199" gives "+1/5550100199".
    return u"+"_s + area + u"/"_s + number;
}

QString maskEmail(const QString &email) {
    const auto at = email.indexOf(u'@');
    if (at < 0)
        return u"***"_s;
    const QString domain = email.mid(at + 1);
    const auto dot = domain.lastIndexOf(u'.');
    const QString host = dot < 0 ? domain : domain.left(dot);
    const QString tld = dot < 0 ? QString() : domain.mid(dot);
    return maskPart(email.left(at)) + u"@"_s + maskPart(host) + tld;
}

QString maskPhone(const QString &phoneTarget) {
    const auto slash = phoneTarget.indexOf(u'/');
    if (slash < 0)
        return u"***"_s;
    const QString area = phoneTarget.left(slash);
    const QString number = phoneTarget.mid(slash + 1);
    // A ten-digit number shows its last four digits, a six-digit one only two, as in "****56".
    const int shown = number.size() > 6 ? 4 : 2;
    return area + u" "_s + QString(number.size() - shown, u'*') + number.right(shown);
}

QString maskTarget(const QString &target) {
    return target.startsWith(u'+') ? maskPhone(target) : maskEmail(target);
}

} // namespace plix::devserver
