/*
 * Holds the locale files and the client's sources to each other, then tests LocaleStore alone. The
 * sources are scanned as text for quoted dotted names, and those that look like text keys must be
 * in the table of each supported language. Further tests compare the languages with English, fix
 * the exact English wording, and check fallback and parsing on small tables made in place.
 */
#include "app/i18n/locale_store.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using plix::app::LocaleStore;

namespace {

// Reads from the source tree through a path set at compile time. An unopened file and a refused
// table both come back as nullopt, so callers can't tell them apart.
std::optional<plix::app::LocaleTable> readTable(const QString &language) {
    QFile file(QStringLiteral(PLIX_SOURCE_DIR "/client/locales/") + language + u".json"_s);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return LocaleStore::parseTable(file.readAll());
}

// The first parts of text keys. A dotted name of the sources is taken for a
// key when it starts with one of these, so a key whose whole group is missing
// from the tables is still found.
const QSet<QString> kTextGroups = {
    u"app"_s,    u"attachments"_s, u"cards"_s,   u"chatRow"_s, u"common"_s,  u"connection"_s, u"conversations"_s,
    u"error"_s,  u"frame"_s,  u"groupNotify"_s, u"home"_s,
    u"inbox"_s,  u"island"_s,  u"login"_s,         u"messages"_s,    u"miniApp"_s,     u"notify"_s,
    u"onboarding"_s, u"privateMode"_s, u"screens"_s, u"search"_s, u"shortcuts"_s, u"tabs"_s, u"voice"_s,
};

// Card action types that share a text group's first part.
const QSet<QString> kCardActionTypes = {u"app.open"_s, u"app.update"_s, u"app.delete"_s};

// Dotted names in those groups that are not texts: service event names
// ("island.pins.changed"), wire tags ("onboarding.choice_list") and card actions.
bool isTextKey(const QString &name) {
    // "common.retry" passes, "onboarding.choice_list" falls out by its underscore and
    // "island.pins.changed" by its ending. A new text key has to avoid those forms, and a new
    // group has to be added to kTextGroups, or the scan passes over it.
    return kTextGroups.contains(name.section(u'.', 0, 0)) && !name.contains(u'_') && !kCardActionTypes.contains(name)
        && !name.endsWith(u".changed"_s) && !name.endsWith(u".updated"_s);
}

// Every quoted dotted name of the client's C++ and QML sources that is a key,
// with the first place it is used.
QMap<QString, QString> keysInSources() {
    // The quotes must enclose the whole name, which needs a lower-case start and at least one dot.
    // A key joined together at run time or written in single quotes is therefore not seen. The u
    // before a C++ literal doesn't matter, as it stands outside the quotes.
    static const QRegularExpression quoted(uR"re("([a-z][A-Za-z0-9]*(?:\.[A-Za-z0-9_]+)+)")re"_s);
    QMap<QString, QString> keys;
    QDirIterator files(QStringLiteral(PLIX_SOURCE_DIR "/client"), {u"*.cpp"_s, u"*.h"_s, u"*.qml"_s, u"*.js"_s},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = quoted.globalMatch(text); it.hasNext();) {
            const QString name = it.next().captured(1);
            // The place kept is the last two parts of the path, such as "i18n/locale_store.cpp":
            // enough to find the file without printing the full path.
            if (isTextKey(name) && !keys.contains(name))
                keys.insert(name, path.section(u'/', -2));
        }
    }
    return keys;
}

} // namespace

// A key the code shows but no table holds reaches the screen as the key.
TEST(LocaleTables, EveryKeyTheClientUsesIsInEveryTable) {
    const QMap<QString, QString> used = keysInSources();
    // An empty scan would let every table pass, so one key known to be in use proves that files
    // were found and read.
    ASSERT_TRUE(used.contains(u"common.retry"_s)) << "the sources were not read";
    for (const QString &language : LocaleStore::supportedLanguages()) {
        const auto table = readTable(language);
        ASSERT_TRUE(table) << language.toStdString();
        QStringList missing;
        for (auto it = used.cbegin(); it != used.cend(); ++it) {
            if (!table->contains(it.key()))
                missing << it.key() + u" ("_s + it.value() + u")"_s;
        }
        // Comparing one joined string makes a single failure list all the missing keys of a
        // language, each with a place that uses it.
        EXPECT_EQ(missing.join(u", "_s).toStdString(), "") << "missing in " << language.toStdString();
    }
}

// Every table parses and carries every English key.
TEST(LocaleTables, EveryLanguageHasEveryKey) {
    // All tables go in before any is compared, because missingKeys needs the English one whatever
    // the order of the languages.
    LocaleStore store;
    for (const QString &language : LocaleStore::supportedLanguages()) {
        auto table = readTable(language);
        ASSERT_TRUE(table) << language.toStdString() << " does not parse";
        store.addTable(language, std::move(*table));
    }
    for (const QString &language : LocaleStore::supportedLanguages())
        EXPECT_EQ(store.missingKeys(language).join(u", "_s).toStdString(), "") << "missing in "
                                                                              << language.toStdString();
}

// The English texts the product quotes, word for word.
TEST(LocaleTables, EnglishTextsAsQuoted) {
    const auto english = readTable(u"en-US"_s);
    ASSERT_TRUE(english);
    // The match is exact, spaces included: login.legalPrefix ends with one, and login.legalAnd has
    // one on each side.
    const std::pair<const char16_t *, const char16_t *> quoted[] = {
        {u"common.loadFailed", u"Couldn't load"},
        {u"common.retry", u"Retry"},
        {u"tabs.messages", u"Messages"},
        {u"tabs.dock", u"Docks"},
        {u"tabs.missions", u"Missions"},
        {u"tabs.me", u"Me"},
        {u"chatRow.youUnsent", u"You unsent a message"},
        {u"chatRow.someoneUnsent", u"{name} unsent a message"},
        {u"chatRow.quoteUnsent", u"This message was unsent"},
        {u"chatRow.quoteUnavailable", u"This message is unavailable"},
        {u"chatRow.menuCopy", u"Copy"},
        {u"chatRow.menuReply", u"Reply"},
        {u"chatRow.menuReedit", u"Re-edit"},
        {u"chatRow.menuUnsend", u"Unsend"},
        {u"chatRow.menuDelete", u"Delete"},
        {u"login.continueWithEmail", u"Continue with Email"},
        {u"login.continueWithGoogle", u"Continue with Google"},
        {u"login.continueWithPhone", u"Continue with phone"},
        {u"login.googleUnavailable", u"Google sign-in is not available in this desktop build."},
        {u"login.legalPrefix", u"By continuing, you agree to our "},
        {u"login.terms", u"Terms"},
        {u"login.legalAnd", u" & "},
        {u"login.privacy", u"Privacy Policy"},
        {u"login.networkError", u"Network error. Please try again."},
        {u"login.desktopTimeout", u"Sign-in timed out. Please try again."},
        {u"login.desktopFailed", u"Could not complete browser sign-in. Please try again."},
        {u"login.desktopGoogleConfigurationError",
         u"Google sign-in could not be completed because of an app configuration issue. Please update the app or "
         u"contact support."},
    };
    for (const auto &[key, text] : quoted)
        EXPECT_EQ(english->value(QString::fromUtf16(key)), QString::fromUtf16(text)) << QString::fromUtf16(key).toStdString();
}

TEST(LocaleStore, FallsBackToEnglishThenToTheKey) {
    LocaleStore store;
    // Korean lacks a.two and neither table has a.three, so the three lookups below reach each
    // stage of the fallback in turn.
    store.addTable(u"en-US"_s, {{u"a.one"_s, u"One"_s}, {u"a.two"_s, u"Two"_s}});
    store.addTable(u"ko-KR"_s, {{u"a.one"_s, u"하나"_s}});
    store.setLanguage(u"ko-KR"_s);
    EXPECT_EQ(store.text(u"a.one"_s), u"하나"_s);
    EXPECT_EQ(store.text(u"a.two"_s), u"Two"_s);
    EXPECT_EQ(store.text(u"a.three"_s), u"a.three"_s);
    EXPECT_EQ(store.missingKeys(u"ko-KR"_s), QStringList{u"a.two"_s});
    // No table was added for French, so the store reports English rather than staying on Korean.
    store.setLanguage(u"fr-FR"_s);
    EXPECT_EQ(store.language(), u"en-US"_s);
}

TEST(LocaleStore, RefusesTablesThatAreNotFlatStrings) {
    // Refused are a nested object, a top-level array and broken JSON. The dot in the accepted
    // "a.b" is simply part of a flat key, not a path into an object.
    EXPECT_FALSE(LocaleStore::parseTable(R"({"a": {"b": "c"}})"));
    EXPECT_FALSE(LocaleStore::parseTable(R"(["a"])"));
    EXPECT_FALSE(LocaleStore::parseTable("{"));
    EXPECT_TRUE(LocaleStore::parseTable(R"({"a.b": "c"})"));
}
