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

#include <cmath>
#include <vector>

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

namespace plix {
namespace {

// WCAG 2 relative luminance and contrast ratio.
double luminance(const QColor &color) {
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double contrast(const QColor &a, const QColor &b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor over(const QColor &top, double alpha, const QColor &base) {
    return QColor::fromRgbF(float(top.redF() * alpha + base.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + base.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + base.blueF() * (1 - alpha)));
}

// Every text and badge colour against every background it is drawn on, in
// both themes, reaches 4.5:1. (The border colour is a line and a momentary
// pressed state, not a background texts sit on.)
TEST(Contrast, EveryTextOnItsBackgroundInBothThemes) {
    for (const QString &appearance : {u"light"_s, u"dark"_s}) {
        SCOPED_TRACE(appearance.toStdString());
        app::Theme theme;
        theme.setAppearance(appearance);
        struct Pair {
            const char *what;
            QColor ink;
            QColor paper;
        };
        std::vector<Pair> pairs;
        const std::pair<const char *, QColor> pages[] = {{"background", theme.background()},
                                                         {"surface", theme.surface()},
                                                         {"surfaceRaised", theme.surfaceRaised()},
                                                         {"field", theme.field()}};
        const std::pair<const char *, QColor> inks[] = {{"text", theme.text()},
                                                        {"textMuted", theme.textMuted()},
                                                        {"accent", theme.accent()},
                                                        {"danger", theme.danger()},
                                                        {"success", theme.success()}};
        for (const auto &[inkName, ink] : inks)
            for (const auto &[pageName, page] : pages)
                pairs.push_back({inkName, ink, page});
        // Filled buttons and count badges.
        pairs.push_back({"onAccent/accent", theme.onAccent(), theme.accent()});
        pairs.push_back({"onAccent/accentPressed", theme.onAccent(), theme.accentPressed()});
        pairs.push_back({"onAccent/danger", theme.onAccent(), theme.danger()});
        pairs.push_back({"toast", theme.toastText(), theme.toastBackground()});
        // The pinned tag: text on a light wash of sun over the page.
        pairs.push_back({"pinned tag", theme.text(), over(theme.sun(), 0.22, theme.background())});
        for (const QString &tint : theme.avatarTints())
            pairs.push_back({"avatar tint", theme.avatarInk(), QColor(tint)});
        for (const QVariant &tint : theme.stockAvatarTints())
            pairs.push_back({"stock avatar tint", theme.avatarInk(), QColor(tint.toString())});
        for (const Pair &pair : pairs)
            EXPECT_GE(contrast(pair.ink, pair.paper), 4.5)
                << pair.what << " " << pair.ink.name().toStdString() << " on " << pair.paper.name().toStdString();
    }
}

} // namespace
} // namespace plix
