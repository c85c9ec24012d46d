/*
 * Checks how query parameters are built in layers: the common part from loosely typed input, then
 * the market's region, language and zone. The first tests pass their input in by hand, while the
 * getBaseQuery test takes this build's own values. The last two cover how two parameter lists
 * merge and how a value becomes text.
 */
#include "core/env/base_query.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

const QJsonValue kAbsent(QJsonValue::Undefined);

// The first four parameters are present in every case, with defaults where the input is unusable.
// Build 10110110.9 is cut to 10110110, infinity falls back to 0, and the number 3 as a version
// counts as absent. A blank flavour is kept as an empty string, but a blank device id is dropped.
// "Android " is trimmed and lowercased, while "web" leaves no platform.
TEST(BaseQuery, CommonParamsFollowTheTrimAndDefaultRules) {
    const struct {
        const char *name;
        CommonQueryInput input;
        QueryParams expected;
    } cases[] = {
        {"nothing given",
         {},
         {{u"cardCatalog"_s, 5}, {u"channel"_s, u"dev"_s}, {u"version"_s, u"0.0.0"_s}, {u"build"_s, u"0"_s}}},
        {"fractional build number, padded strings",
         {.channel = u" beta "_s, .version = u" 1.11.1 "_s, .build = 10110110.9},
         {{u"cardCatalog"_s, 5}, {u"channel"_s, u"beta"_s}, {u"version"_s, u"1.11.1"_s}, {u"build"_s, u"10110110"_s}}},
        {"blank strings and wrong types count as absent",
         {.channel = u"  "_s, .version = 3, .build = u"  "_s, .deviceId = u" "_s},
         {{u"cardCatalog"_s, 5}, {u"channel"_s, u"dev"_s}, {u"version"_s, u"0.0.0"_s}, {u"build"_s, u"0"_s}}},
        {"device, flavour and a mobile platform",
         {.build = u" 77 "_s, .deviceId = u" d-1 "_s, .flavor = u" "_s, .platform = u"Android "_s},
         {{u"cardCatalog"_s, 5},
          {u"channel"_s, u"dev"_s},
          {u"version"_s, u"0.0.0"_s},
          {u"build"_s, u"77"_s},
          {u"deviceId"_s, u"d-1"_s},
          {u"flavor"_s, u""_s},
          {u"platform"_s, u"android"_s}}},
        {"web platform and non-finite build dropped",
         {.build = std::numeric_limits<double>::infinity(), .platform = u"web"_s},
         {{u"cardCatalog"_s, 5}, {u"channel"_s, u"dev"_s}, {u"version"_s, u"0.0.0"_s}, {u"build"_s, u"0"_s}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(buildCommonQueryParams(c.input), c.expected) << c.name;
}

TEST(BaseQuery, RegionLanguageAndZoneFollowTheCommonPart) {
    const QueryParams overseas =
        composeBaseQuery({.version = u"1.11.1"_s}, Market::Overseas, {u"en-US"_s, u"Europe/Berlin"_s});
    QStringList names;
    for (const auto &[name, value] : overseas.entries())
        names << name;
    EXPECT_EQ(names, (QStringList{u"cardCatalog"_s, u"channel"_s, u"version"_s, u"build"_s, u"api_region"_s,
                                  u"api_lang"_s, u"api_tz"_s}));
    EXPECT_EQ(overseas.value(u"api_region"_s), u"global"_s);

    // An empty language or zone is left out, not sent blank.
    const QueryParams cn = composeBaseQuery({}, Market::Cn, {});
    EXPECT_EQ(cn.value(u"api_region"_s), u"cn"_s);
    EXPECT_FALSE(cn.contains(u"api_lang"_s));
    EXPECT_FALSE(cn.contains(u"api_tz"_s));
}

TEST(BaseQuery, ThisBuildSendsItsVersionAndNoPlatformInEachMarket) {
    for (const auto &[market, region] : {std::pair(Market::Overseas, u"global"_s), std::pair(Market::Cn, u"cn"_s)}) {
        const QueryParams query = getBaseQuery(market);
        // Literal values, so a change of the build's version or number has to be made here too.
        EXPECT_EQ(query.value(u"version"_s), u"1.11.1"_s);
        EXPECT_EQ(query.value(u"build"_s), u"10110110"_s);
        EXPECT_EQ(query.value(u"channel"_s), u"dev"_s);
        EXPECT_EQ(query.value(u"api_region"_s), region);
        EXPECT_FALSE(query.contains(u"platform"_s));
        EXPECT_FALSE(query.contains(u"deviceId"_s));
    }
    EXPECT_FALSE(getBuildQuery().contains(u"api_region"_s));
}

TEST(QueryParams, MergeKeepsBaseOrderAndLetsOverridesWin) {
    // `a` takes the override's value but stays in first place; the new `c` goes to the end.
    const QueryParams merged = QueryParams::merged({{u"a"_s, 1}, {u"b"_s, 2}}, {{u"c"_s, 3}, {u"a"_s, u"x"_s}});
    EXPECT_EQ(merged, (QueryParams{{u"a"_s, u"x"_s}, {u"b"_s, 2}, {u"c"_s, 3}}));
}

// Numbers print as in JavaScript: -0 loses its sign, 12345678901 stays in plain digits and 1e21
// takes an exponent. Strings get no quotes, and an array becomes compact JSON.
TEST(QueryParams, ValueTextMatchesTheWireForm) {
    const struct {
        QJsonValue value;
        QString text;
    } cases[] = {{u"a b"_s, u"a b"_s}, {0, u"0"_s},          {-0.0, u"0"_s},         {12345678901.0, u"12345678901"_s},
                 {0.5, u"0.5"_s},      {true, u"true"_s},    {1e21, u"1e+21"_s},     {QJsonArray{1, 2}, u"[1,2]"_s}};
    for (const auto &c : cases)
        EXPECT_EQ(queryValueText(c.value), c.text) << c.text.toStdString();
}

} // namespace
} // namespace plix
