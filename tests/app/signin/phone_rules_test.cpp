/*
 * Checks phone and email entry rules with tables of inputs and expected results: digit limits per
 * area code, validity, formatting, masking and the target string a code is sent to. Most phone
 * tests use one shared constant PhoneRules and name the area; the last builds its own rules for
 * each market and leaves the area empty. The rules are called directly, with no clock, service or
 * sign-in flow, so a failure here points at a rule itself.
 */
#include "app/features/session/email_rules.h"
#include "app/features/session/phone_rules.h"
#include "core/session/sign_in_rules.h"
#include "support/markets.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace plix::app;
using plix::Market;

namespace {

// Every area code below is explicit, so the market does not matter.
const PhoneRules kRules(Market::Overseas);

} // namespace

TEST(PhoneRules, LimitsByAreaCode) {
    struct Row {
        QString area;
        // `input` counts characters in the field, the other two count digits. For area "1" ten
        // digits are shown as "(415) 555-0123", which takes 14 characters.
        int fewest, most, input;
    };
    const Row rows[] = {
        {u"86"_s, 11, 11, 11}, {u"+86"_s, 11, 11, 11}, {u"852"_s, 8, 8, 8}, {u"853"_s, 8, 8, 8},
        {u"886"_s, 9, 10, 10}, {u"1"_s, 10, 10, 14},   {u"44"_s, 6, 15, 15},
    };
    for (const Row &row : rows) {
        const PhoneLimits limits = kRules.limitsFor(row.area);
        EXPECT_EQ(limits.fewestDigits, row.fewest) << row.area.toStdString();
        EXPECT_EQ(limits.mostDigits, row.most) << row.area.toStdString();
        EXPECT_EQ(limits.inputLengthLimit, row.input) << row.area.toStdString();
    }
}

TEST(PhoneRules, Validity) {
    struct Row {
        QString area, number;
        bool valid;
    };
    // The "886" rows accept nine digits starting with 9, or the same number with a leading zero.
    // 912345678 and 0912345678 pass, while 812345678 has the right length but the wrong first
    // digit. Punctuation does not count: "(415) 555-0123" is ten digits.
    const Row rows[] = {
        {u"86"_s, u"13800138000"_s, true},  {u"86"_s, u"1380013800"_s, false},
        {u"852"_s, u"91234567"_s, true},    {u"852"_s, u"9123456"_s, false},
        {u"886"_s, u"912345678"_s, true},   {u"886"_s, u"0912345678"_s, true},
        {u"886"_s, u"812345678"_s, false},  {u"886"_s, u"0812345678"_s, false},
        {u"886"_s, u"91234567"_s, false},   {u"1"_s, u"(415) 555-0123"_s, true},
        {u"1"_s, u"415555012"_s, false},    {u"44"_s, u"123456"_s, true},
        {u"44"_s, u"12345"_s, false},       {u"44"_s, u"1234567890123456"_s, false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(kRules.isValidNumber(row.area, row.number), row.valid)
            << row.area.toStdString() << " " << row.number.toStdString();
}

TEST(PhoneRules, UsFormattingWhileTyping) {
    // Punctuation appears only once a digit follows it: "415" gives "(415" and the fourth digit
    // brings ") ". Digits after the tenth are dropped, and text that is already formatted comes
    // back unchanged, so the function can run on its own output.
    const std::pair<QString, QString> rows[] = {
        {u""_s, u""_s},
        {u"4"_s, u"(4"_s},
        {u"415"_s, u"(415"_s},
        {u"4155"_s, u"(415) 5"_s},
        {u"415555"_s, u"(415) 555"_s},
        {u"4155550"_s, u"(415) 555-0"_s},
        {u"4155550123"_s, u"(415) 555-0123"_s},
        {u"415555012399"_s, u"(415) 555-0123"_s},
        {u"(415) 555-01"_s, u"(415) 555-01"_s},
    };
    for (const auto &[typed, shown] : rows)
        EXPECT_EQ(formatUsPhoneNumber(typed), shown) << typed.toStdString();
    // Old punctuation is removed before the area's format is applied: "(415) 5550" is read as
    // 4155550 and regrouped. Area "86" shows bare digits, cut here from 13 to 11.
    EXPECT_EQ(kRules.fieldText(u"1"_s, u"(415) 5550"_s), u"(415) 555-0"_s);
    EXPECT_EQ(kRules.fieldText(u"86"_s, u"138-0013-8000-99"_s), u"13800138000"_s);
}

TEST(PhoneRules, MaskedHeaderAndTarget) {
    // The mask keeps the first three and last four digits. Six digits are too few for that and are
    // shown whole; seven are the fewest masked here.
    EXPECT_EQ(kRules.maskedHeader(u"1"_s, u"(415) 555-0123"_s), u"+1 415****0123"_s);
    EXPECT_EQ(kRules.maskedHeader(u"44"_s, u"123456"_s), u"+44 123456"_s);
    EXPECT_EQ(kRules.maskedHeader(u"44"_s, u"1234567"_s), u"+44 123****4567"_s);
    // Both spellings of the number give one target, so a wait kept under that target covers both.
    EXPECT_EQ(kRules.otpTarget(u"886"_s, u"0912345678"_s), u"+886/912345678"_s);
    EXPECT_EQ(kRules.otpTarget(u"886"_s, u"912345678"_s), u"+886/912345678"_s);
    EXPECT_EQ(kRules.otpTarget(u"1"_s, u"(415) 555-0123"_s), u"+1/4155550123"_s);
    // A number that is not valid for its area has no target at all, rather than a partial one.
    EXPECT_FALSE(kRules.otpTarget(u"1"_s, u"415"_s));
}

// An empty area code is the market's default login area, in every rule.
TEST(PhoneRules, AnEmptyAreaIsTheMarketsDefault) {
    const struct {
        Market market;
        int most, input;
        QString typed, shown, header, target;
    } rows[] = {
        {Market::Overseas, 10, 14, u"4155550123"_s, u"(415) 555-0123"_s, u"+1 415****0123"_s, u"+1/4155550123"_s},
        {Market::Cn, 11, 11, u"138001380009"_s, u"13800138000"_s, u"+86 138****8000"_s, u"+86/13800138000"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.market));
        const PhoneRules rules(row.market);
        // Nothing is left of " + " once the spaces and the plus are gone, so it counts as an empty
        // area.
        EXPECT_EQ(rules.normalizedAreaCode(u" + "_s), plix::defaultLoginAreaCode(row.market));
        EXPECT_EQ(rules.limitsFor({}).mostDigits, row.most);
        EXPECT_EQ(rules.limitsFor({}).inputLengthLimit, row.input);
        // The Cn row types twelve digits, and the field keeps the first eleven.
        EXPECT_EQ(rules.fieldText({}, row.typed), row.shown);
        EXPECT_TRUE(rules.isValidNumber({}, row.shown));
        EXPECT_EQ(rules.maskedHeader({}, row.shown), row.header);
        EXPECT_EQ(rules.otpTarget({}, row.shown), row.target);
    }
}

TEST(EmailRules, NormaliseAndValidate) {
    // The no-break space at the end is trimmed like an ordinary one, and the letters are lowered.
    EXPECT_EQ(plix::normalizeEmail(u"  Ada@Example.COM \u00a0"_s), u"ada@example.com"_s);
    EXPECT_TRUE(isValidEmail(u" Ada@Example.com "_s));
    for (const QString &bad : {u"ada"_s, u"ada@example"_s, u"a da@example.com"_s, u"@example.com"_s, u"ada@@x.io"_s})
        EXPECT_FALSE(isValidEmail(bad)) << bad.toStdString();
}
