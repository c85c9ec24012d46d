#include "core/launch/launch_settings.h"

#include "support/qt_printers.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Text that is not a JSON object yields an empty object, which the gates treat as settings with
// nothing configured.
QJsonObject settings(const char *text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

TEST(LaunchGates, GroupRecruitmentFromSettings) {
    // Two keys can open this gate. Either one alone is enough when it says true; when both are
    // present both have to agree, and with neither the gate is closed.
    struct Case {
        const char *settings;
        bool expected;
    };
    const Case cases[] = {
        {R"({})", false},
        {R"({"dock": true})", false},
        {R"({"dock": {}})", false},
        {R"({"dock": {"groupRecruitmentEnabled": true}})", true},
        {R"({"dock": {"groupRecruitmentEnabled": "true"}})", false},
        // An explicit flag that is not true closes it whatever the object says.
        {R"({"dock": {"groupRecruitmentEnabled": false, "groupRecruitment": {"enabled": true}}})", false},
        {R"({"dock": {"groupRecruitmentEnabled": null, "groupRecruitment": {"enabled": true}}})", false},
        {R"({"dock": {"groupRecruitment": {"enabled": true}}})", true},
        {R"({"dock": {"groupRecruitmentEnabled": true, "groupRecruitment": {"enabled": false}}})", false},
        {R"({"dock": {"groupRecruitmentEnabled": true, "groupRecruitment": true}})", false},
        {R"({"dock": {"groupRecruitment": null}})", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        EXPECT_EQ(groupRecruitmentFromSettings(settings(c.settings), true), c.expected);
        // The second argument overrides the JSON: with false the gate stays closed even for the
        // rows that expect true.
        EXPECT_FALSE(groupRecruitmentFromSettings(settings(c.settings), false));
    }
}

TEST(LaunchGates, GroupRecruitmentOnlyInTheCnDevelopmentEnvironment) {
    EXPECT_TRUE(supportsGroupRecruitment(Market::Cn, u"dev"_s));
    EXPECT_FALSE(supportsGroupRecruitment(Market::Cn, u"prod"_s));
    EXPECT_FALSE(supportsGroupRecruitment(Market::Overseas, u"dev"_s));
}

TEST(LaunchGates, DockGate) {
    struct Case {
        const char *settings;
        bool enabled;
        bool recruitment;
    };
    const Case cases[] = {
        {R"({})", false, false},
        {R"({"dock": "on"})", false, false},
        {R"({"dock": {"enabled": true}})", true, false},
        {R"({"dock": {"enabled": 1}})", false, false},
        // recruitment present decides on its own, even against enabled.
        {R"({"dock": {"enabled": true, "recruitment": {"enabled": false}}})", false, false},
        {R"({"dock": {"enabled": true, "recruitment": null}})", false, false},
        {R"({"dock": {"enabled": false, "recruitment": {"enabled": true}}})", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        const DockSettings dock = readDockSettings(settings(c.settings));
        EXPECT_EQ(dock.enabled, c.enabled);
        EXPECT_EQ(isDockEnabledNow(dock, true, Market::Cn), c.enabled);
        EXPECT_EQ(isRecruitmentEnabledNow(dock, true, Market::Cn), c.recruitment);
        // Never overseas, never with the dock tab hidden.
        EXPECT_FALSE(isDockEnabledNow(dock, true, Market::Overseas));
        EXPECT_FALSE(isRecruitmentEnabledNow(dock, true, Market::Overseas));
        EXPECT_FALSE(isDockEnabledNow(dock, false, Market::Cn));
        EXPECT_FALSE(isRecruitmentEnabledNow(dock, false, Market::Cn));
    }
}

TEST(LaunchGates, MaintenanceCopyNeedsAVisibleCharacter) {
    // Two spaces count as no title and the number 5 is not text, so in both cases there is no copy
    // to show.
    EXPECT_FALSE(dockMaintenanceCopy(readDockSettings(settings(R"({"dock": {"maintenanceTitle": "  "}})"))));
    EXPECT_FALSE(dockMaintenanceCopy(readDockSettings(settings(R"({"dock": {"maintenanceTitle": 5}})"))));
    const auto copy = dockMaintenanceCopy(
        readDockSettings(settings(R"({"dock": {"maintenanceTitle": " \n", "maintenanceBody": " Back soon "}})")));
    // One usable text is enough. The title " \n" is dropped as blank, while the body keeps its
    // surrounding spaces: blankness is tested on the text, but the text itself is not trimmed.
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->title, std::nullopt);
    EXPECT_EQ(copy->body, u" Back soon "_s);
}

TEST(LaunchGates, FlagsCountOnlyWhenExactlyTrue) {
    const QJsonObject s = settings(R"({
        "contentShare": {"enabled": true, "externalEnabled": "yes"},
        "friendRelationV2": {"enabled": 1}, "miniApps": {"enabled": true}, "nbti": [true],
        "quickBar": {"customize": {"enabled": true}}
    })");
    const ContentShareSettings share = readContentShareSettings(s);
    EXPECT_TRUE(share.enabled);
    EXPECT_FALSE(share.externalEnabled);
    // Neither the number 1 nor an array holding true counts as enabled; the name has to lead to an
    // object whose enabled is the boolean true.
    EXPECT_FALSE(settingEnabled(s, u"friendRelationV2"_s));
    EXPECT_TRUE(settingEnabled(s, u"miniApps"_s));
    EXPECT_FALSE(settingEnabled(s, u"nbti"_s));
    EXPECT_TRUE(quickBarCustomizeEnabled(s));
    // The customize flag sits one level deeper, at quickBar.customize.enabled, and a bare true in
    // place of the inner object does not open it.
    EXPECT_FALSE(quickBarCustomizeEnabled(settings(R"({"quickBar": {"customize": true}})")));
}

TEST(LaunchGates, SplitLayoutIsOnUnlessSwitchedOff) {
    EXPECT_TRUE(splitLayoutEnabled(settings("{}")));
    EXPECT_TRUE(splitLayoutEnabled(settings(R"({"splitLayoutConfig": {}})")));
    // A bare false is not an object with an enabled flag, so it leaves the layout on. The explicit
    // {"enabled": false} below is what switches it off.
    EXPECT_TRUE(splitLayoutEnabled(settings(R"({"splitLayoutConfig": false})")));
    EXPECT_FALSE(splitLayoutEnabled(settings(R"({"splitLayoutConfig": {"enabled": false}})")));
}

TEST(LaunchGates, RowTimesShowUnlessSwitchedOff) {
    const std::pair<const char *, bool> table[] = {
        {"{}", true},
        {R"({"conversationListConfig": {}})", true},
        {R"({"conversationListConfig": {"lastMessageTimeEnabled": true}})", true},
        {R"({"conversationListConfig": {"lastMessageTimeEnabled": false}})", false},
    };
    for (const auto &[json, shown] : table)
        EXPECT_EQ(lastMessageTimeEnabled(settings(json)), shown) << json;
}

} // namespace
} // namespace plix
