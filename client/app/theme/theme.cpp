/*
 * Resolves one dark-or-light answer and derives the page colours from it. dark() puts a chosen
 * appearance before systemDark_, which the event filter refreshes when the application palette
 * changes. Colours are computed on each read and not stored, so a single changed() is enough to
 * make bindings read them all again.
 */
#include "app/theme/theme.h"

#include <QtCore/QEvent>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

using namespace Qt::StringLiterals;

namespace plix::app {

namespace {

QColor pick(bool dark, const char *light, const char *night) {
    return QColor(QLatin1StringView(dark ? night : light));
}

} // namespace

Theme::Theme(QObject *parent) : QObject(parent), systemDark_(systemIsDark()) {
    // Palette changes are delivered to the application object, so the theme has to watch it to
    // hear of them.
    if (qApp)
        qApp->installEventFilter(this);
}

// Without a QGuiApplication there is no palette to ask, so the answer is light. A window colour of
// #202020 has lightness of about 0.13 and counts as dark; #F0F0F0, at about 0.94, counts as light.
bool Theme::systemIsDark() {
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    // Qt 6.4 has no colour-scheme hint: a dark window colour means a dark desktop.
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

bool Theme::eventFilter(QObject *watched, QEvent *event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        // Taken before the refresh to compare the effective result. With "dark" chosen, dark()
        // stays true and nothing is emitted, yet systemDark_ is current for a later return to
        // "system".
        const bool wasDark = dark();
        systemDark_ = systemIsDark();
        if (dark() != wasDark)
            emit changed();
    }
    return QObject::eventFilter(watched, event);
}

bool Theme::dark() const {
    if (appearance_ == u"dark")
        return true;
    if (appearance_ == u"light")
        return false;
    return systemDark_;
}

void Theme::setAppearance(const QString &appearance) {
    // Anything but "dark" or "light" becomes "system", so appearance_ only ever holds one of three
    // values.
    const QString chosen = appearance == u"dark" || appearance == u"light" ? appearance : u"system"_s;
    if (chosen == appearance_)
        return;
    appearance_ = chosen;
    // Emitted even if dark() stays the same, as when "system" becomes "dark" on a dark desktop,
    // because the appearance property notifies through it too.
    emit changed();
}

// Sand and sea by day, deep water by night.
QColor Theme::background() const { return pick(dark(), "#F4F1EA", "#0F1720"); }
QColor Theme::surface() const { return pick(dark(), "#FFFFFF", "#17222E"); }
QColor Theme::surfaceRaised() const { return pick(dark(), "#FBF9F4", "#1E2B39"); }
QColor Theme::field() const { return pick(dark(), "#F7F5EF", "#111A24"); }
QColor Theme::border() const { return pick(dark(), "#E2DCCF", "#2A3A4B"); }
QColor Theme::text() const { return pick(dark(), "#1C2530", "#EEF2F5"); }
QColor Theme::textMuted() const { return pick(dark(), "#5F6873", "#93A1B0"); }
QColor Theme::accent() const { return pick(dark(), "#1B6CA8", "#3FA7E0"); }
QColor Theme::accentPressed() const { return pick(dark(), "#14537F", "#2C88BC"); }
QColor Theme::onAccent() const { return pick(dark(), "#FFFFFF", "#07121C"); }
QColor Theme::sun() const { return pick(dark(), "#FFD166", "#FFD166"); }
QColor Theme::danger() const { return pick(dark(), "#C2412D", "#FF7A66"); }
QColor Theme::success() const { return pick(dark(), "#237A53", "#4CC98F"); }
// Eight digits are #AARRGGBB: alpha 0x66 is 40% opaque by day, 0x99 is 60% by night.
QColor Theme::scrim() const { return pick(dark(), "#661C2530", "#99000000"); }
// Toasts stand out by the inverse of the page.
QColor Theme::toastBackground() const { return pick(dark(), "#1C2530", "#EEF2F5"); }
QColor Theme::toastText() const { return pick(dark(), "#FFFFFF", "#0F1720"); }

// Initials are white on every tint, in both themes: each tint is dark enough
// for that.
QColor Theme::avatarInk() const { return QColor(u"#FFFFFF"_s); }
QStringList Theme::avatarTints() const {
    return {u"#1F847B"_s, u"#1B6CA8"_s, u"#CD4A28"_s, u"#4E7F67"_s, u"#A26B13"_s, u"#6D597A"_s};
}
QVariantMap Theme::stockAvatarTints() const {
    return {{u"avatar-otter"_s, u"#A36837"_s}, {u"avatar-fox"_s, u"#CD4A28"_s}, {u"avatar-panda"_s, u"#5B6C8F"_s},
            {u"avatar-cat"_s, u"#AA650C"_s},   {u"avatar-owl"_s, u"#6D597A"_s}, {u"avatar-seal"_s, u"#1B6CA8"_s}};
}

QString Theme::pixelFont() const { return u"Silkscreen"_s; }
QString Theme::monoFont() const { return u"DM Mono"_s; }
QString Theme::monoMediumFont() const { return u"DM Mono Medium"_s; }

// fonts-noto-cjk; Hangul is the same in both, Han shapes follow the first.
QStringList Theme::fallbackFamilies() { return {u"Noto Sans CJK SC"_s, u"Noto Sans CJK KR"_s}; }

void Theme::installFontFallbacks() const {
    // Substitutions are kept by QFont for the whole process, not by this theme, and are tried in
    // list order.
    for (const QString &face : {pixelFont(), monoFont(), monoMediumFont()})
        QFont::insertSubstitutions(face, fallbackFamilies());
}

} // namespace plix::app
