/*
 * Parses literal launch configuration texts and checks the typed fields, the raw object kept
 * beside them and the path a ValidationError carries. Texts go through json() into
 * readLaunchConfig, which throws on a value of the wrong type but accepts null or absent fields.
 * withSettings then shows that the typed settings and the raw object have to change together,
 * since the raw object is what gets cached and read again.
 */
#include "core/launch/launch_config.h"

#include "core/schema/schema.h"

#include "support/qt_printers.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Malformed text or a top-level array comes out as an empty object, so a typo in a literal reads
// as {} instead of failing here.
QJsonValue json(const char *text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

TEST(LaunchConfigSchema, ReadsEveryKnownFieldAndCarriesTheRest) {
    const QJsonValue value = json(R"({
        "popup": {"id": 12, "title": "Hi", "content": null, "forceAppear": true,
                  "confirmBtn": {"title": "OK", "action": "close", "type": "primary", "retainWhenClick": false},
                  "cancelBtn": null, "frequency": {"type": "interval", "hours": 24}},
        "routerConfig": {"startUpPage": "/", "onboardingLandingPage": null},
        "conversationConfig": {"supportScenes": ["GROUP", "DIRECT_AI"]},
        "settings": {"dock": {"enabled": true}},
        "experiment": {"bucket": 3}
    })");
    const LaunchConfig config = readLaunchConfig(value);
    ASSERT_TRUE(config.popup);
    // The id is sent as the number 12 and read as text, while a null content becomes an empty
    // optional.
    EXPECT_EQ(config.popup->id, u"12"_s);
    EXPECT_EQ(config.popup->content, std::nullopt);
    EXPECT_EQ(config.popup->confirmBtn->action, u"close"_s);
    EXPECT_EQ(config.popup->confirmBtn->retainWhenClick, false);
    EXPECT_FALSE(config.popup->cancelBtn);
    EXPECT_EQ(config.popup->frequency->hours, 24.0);
    EXPECT_EQ(config.routerConfig->startUpPage, u"/"_s);
    EXPECT_EQ(config.conversationConfig->supportScenes, (QStringList{u"GROUP"_s, u"DIRECT_AI"_s}));
    EXPECT_EQ(settingsOf(config).value(u"dock"_s).toObject().value(u"enabled"_s), QJsonValue(true));
    // The cache keeps what the service sent, unknown fields included.
    EXPECT_EQ(config.json, value.toObject());
}

TEST(LaunchConfigSchema, EveryFieldMayBeNullOrAbsent) {
    for (const char *text : {"{}", R"({"popup":null,"routerConfig":null,"conversationConfig":null,"settings":null})",
                             R"({"popup":{},"routerConfig":{},"conversationConfig":{"supportScenes":null}})"}) {
        SCOPED_TRACE(text);
        const LaunchConfig config = readLaunchConfig(json(text));
        EXPECT_TRUE(settingsOf(config).isEmpty());
        // Two of the three texts give no popup, so the optional is tested before its title is
        // read.
        EXPECT_FALSE(config.popup && config.popup->title);
    }
}

TEST(LaunchConfigSchema, NamesTheFieldThatDoesNotFit) {
    struct Case {
        const char *json;
        QString path;
    };
    const Case cases[] = {
        {R"({"settings": []})", u"settings"_s},
        {R"({"popup": {"forceAppear": "yes"}})", u"popup.forceAppear"_s},
        {R"({"popup": {"confirmBtn": {"title": 3}}})", u"popup.confirmBtn.title"_s},
        {R"({"conversationConfig": {"supportScenes": ["GROUP", 2]}})", u"conversationConfig.supportScenes[1]"_s},
        {R"({"routerConfig": "home"})", u"routerConfig"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        try {
            readLaunchConfig(json(c.json));
            // ADD_FAILURE records the miss and lets the loop go on to the remaining cases, where
            // FAIL would leave the test.
            ADD_FAILURE() << "read";
        } catch (const ValidationError &error) {
            // Array elements are named by a zero-based index: in ["GROUP", 2] the number is the
            // second element, hence supportScenes[1].
            EXPECT_EQ(error.path(), c.path);
        }
    }
    // The array is built directly because json() would turn it into an empty object, which is
    // accepted.
    EXPECT_THROW(readLaunchConfig(QJsonValue(QJsonArray())), ValidationError);
    // Null is refused as the whole settings value, although a null settings field inside a
    // configuration is accepted.
    EXPECT_THROW(readLaunchSettings(QJsonValue()), ValidationError);
}

TEST(LaunchConfigSchema, ReplacingTheSettingsKeepsTheOtherFields) {
    const LaunchConfig config = readLaunchConfig(json(R"({"routerConfig": {"startUpPage": "/"}, "settings": {"a": {}}})"));
    // The new settings share no key with the old {"a": {}}, so a merge of the two instead of a
    // replacement would leave "a" behind and fail the comparisons.
    const QJsonObject fresh{{u"b"_s, QJsonObject{{u"enabled"_s, true}}}};
    const LaunchConfig merged = withSettings(config, fresh);
    EXPECT_EQ(merged.settings, fresh);
    EXPECT_EQ(merged.json.value(u"settings"_s).toObject(), fresh);
    EXPECT_EQ(merged.json.value(u"routerConfig"_s), config.json.value(u"routerConfig"_s));
    // What is cached reads back as the same configuration.
    EXPECT_EQ(readLaunchConfig(merged.json).json, merged.json);
}

} // namespace
} // namespace plix
