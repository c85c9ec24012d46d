// The theme: it follows the system's palette only when the appearance is
// "system", the choice is kept in the profile's store, and its own faces
// fall back to a CJK face for the Chinese and Korean tables.
#include "app/theme/appearance_setting.h"
#include "app/theme/theme.h"
#include "core/env/gated_store.h"
#include "support/await.h"

#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Sets the application palette to a dark or a light window for the test.
class SystemPalette {
public:
    SystemPalette() : saved_(QGuiApplication::palette()) {}
    ~SystemPalette() { QGuiApplication::setPalette(saved_); }
    void set(bool dark) {
        QPalette palette = saved_;
        palette.setColor(QPalette::Window, dark ? QColor(u"#202020"_s) : QColor(u"#F0F0F0"_s));
        QGuiApplication::setPalette(palette);
    }

private:
    QPalette saved_;
};

TEST(Appearance, OnlySystemFollowsThePalette) {
    struct Case {
        QString appearance;
        bool darkWithDarkSystem;
        bool darkWithLightSystem;
    };
    const Case cases[] = {
        {u"system"_s, true, false},
        {u"light"_s, false, false},
        {u"dark"_s, true, true},
        {u"sepia"_s, true, false}, // unknown choices read as system
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.appearance.toStdString());
        SystemPalette system;
        system.set(false);
        app::Theme theme;
        theme.setAppearance(c.appearance);
        int changes = 0;
        QObject::connect(&theme, &app::Theme::changed, [&] { ++changes; });
        system.set(true);
        EXPECT_EQ(theme.dark(), c.darkWithDarkSystem);
        // Screens redraw when the system turns dark under "system" only.
        EXPECT_EQ(changes > 0, c.darkWithDarkSystem != c.darkWithLightSystem);
        system.set(false);
        EXPECT_EQ(theme.dark(), c.darkWithLightSystem);
    }
}

TEST(Appearance, ChoiceIsKeptAndRestored) {
    test::GatedStore store;
    {
        app::Theme theme;
        app::AppearanceSetting setting(theme, store);
        setting.choose(u"dark"_s);
        EXPECT_TRUE(theme.dark());
    }
    EXPECT_EQ(store.memory.entries().value(app::AppearanceSetting::kKey), u"dark"_s);

    app::Theme theme;
    app::AppearanceSetting setting(theme, store);
    test::await(setting.restore());
    EXPECT_EQ(theme.appearance(), u"dark"_s);
}

// A choice made while the stored one is read is not undone by the read.
TEST(Appearance, ChoiceWhileRestoringWins) {
    test::GatedStore store;
    test::await(store.memory.set(app::AppearanceSetting::kKey, u"dark"_s));
    store.holdReads = true;
    app::Theme theme;
    app::AppearanceSetting setting(theme, store);
    auto restoring = setting.restore();
    setting.choose(u"light"_s);
    store.gate.resolve();
    test::await(std::move(restoring));
    EXPECT_EQ(theme.appearance(), u"light"_s);
    EXPECT_EQ(store.memory.entries().value(app::AppearanceSetting::kKey), u"light"_s);
}

// A broken disk keeps the system's appearance and does not throw.
TEST(Appearance, StorageFailureKeepsSystem) {
    test::GatedStore store;
    store.memory.setFailure(u"disk gone"_s);
    app::Theme theme;
    app::AppearanceSetting setting(theme, store);
    test::await(setting.restore());
    EXPECT_EQ(theme.appearance(), u"system"_s);
    setting.choose(u"dark"_s);
    EXPECT_TRUE(theme.dark());
}

// Resolved by name, so this holds whether or not the faces are installed.
TEST(ThemeFaces, EveryFaceFallsBackToCjk) {
    app::Theme theme;
    theme.installFontFallbacks();
    theme.installFontFallbacks(); // a second root adds nothing twice
    QStringList expected; // kept as Qt matches faces: without case
    for (const QString &family : app::Theme::fallbackFamilies())
        expected << family.toLower();
    for (const QString &face : {theme.pixelFont(), theme.monoFont(), theme.monoMediumFont()})
        EXPECT_EQ(QFont::substitutes(face), expected) << face.toStdString();
}

} // namespace
} // namespace plix
