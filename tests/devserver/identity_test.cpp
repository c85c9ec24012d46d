// Sign-in targets: phone rules per area code, e-mail shape, masking.
#include "devserver/identity.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

// Runs tables of raw sign-in input through the normalizing functions and compares the one
// canonical string that should come out, then checks the masked text made from such strings. A
// canonical phone number reads "+area/number", and that is the form the masking functions take as
// input. The tables write a refusal as an empty string.
TEST(IdentityTest, PhoneNumbersFollowTheAreaCodeRules) {
    struct Case {
        QString area, number, expected; // expected empty: refused
    };
    const std::vector<Case> cases{
        {u"1"_s, u"4155550134"_s, u"+1/4155550134"_s},
        {u"+1"_s, u"(415) 555-0134"_s, u"+1/4155550134"_s},
        {u"1"_s, u"415555013"_s, {}},
        {u"86"_s, u"13800138000"_s, u"+86/13800138000"_s},
        {u"86"_s, u"1380013800"_s, {}},
        {u"852"_s, u"91234567"_s, u"+852/91234567"_s},
        {u"853"_s, u"9123456"_s, {}},
        {u"886"_s, u"0912345678"_s, u"+886/912345678"_s},
        {u"886"_s, u"912345678"_s, u"+886/912345678"_s},
        {u"886"_s, u"812345678"_s, {}},
        {u"44"_s, u"7700900123"_s, u"+44/7700900123"_s},
        {u"44"_s, u"12345"_s, {}},
        {u"44"_s, u"1234567890123456"_s, {}},
        {u""_s, u"4155550134"_s, {}},
        {u"1"_s, u"415abc0134"_s, {}},
        {u"1;DROP"_s, u"4155550134"_s, {}},
    };
    for (const auto &c : cases) {
        const auto result = normalizePhone(c.area, c.number);
        // A refusal arrives as an empty optional; value_or turns it into an empty string, so one
        // comparison serves accepted and refused rows alike. For area 886 a leading zero is
        // dropped, so 0912345678 and 912345678 both end as 912345678.
        EXPECT_EQ(result.value_or(QString()), c.expected) << c.area.toStdString() << " " << c.number.toStdString();
    }
}

TEST(IdentityTest, EmailIsTrimmedLowerCasedAndShapeChecked) {
    EXPECT_EQ(normalizeEmail(u"  Ava@Plix.TEST "_s).value_or(QString()), u"ava@plix.test"_s);
    // Fails in turn for being empty, having no @, having no dot in the domain, holding an inner
    // space, and having nothing before the @.
    for (const auto &bad : {u""_s, u"ava"_s, u"ava@plix"_s, u"a b@plix.test"_s, u"@plix.test"_s})
        EXPECT_FALSE(normalizeEmail(bad)) << bad.toStdString();
}

TEST(IdentityTest, MaskingHidesTheTarget) {
    EXPECT_EQ(maskEmail(u"ava@plix.test"_s), u"a***@p***.test"_s);
    // One star stands for one hidden digit and the last four stay: ten digits give six stars here,
    // and the eight digits below give four.
    EXPECT_EQ(maskPhone(u"+1/4155550134"_s), u"+1 ******0134"_s);
    EXPECT_EQ(maskTarget(u"+852/91234567"_s), u"+852 ****4567"_s);
    EXPECT_FALSE(maskTarget(u"+86/13800138000"_s).contains(u"13800138000"_s));
}

} // namespace
} // namespace plix::devserver
