/*
 * Checks how a display language mode becomes a locale, and how the store keeps, offers and reports
 * the user's choice. Switching the account loads its stored mode, the launch setting decides
 * whether the choice is offered, and setting a mode stores it and writes it back to the service.
 * The active locale follows from mode, offer, market and device languages, and a signal tells when
 * it changes. The store tests leave requests unanswered until they answer them by hand, unless
 * they install a responder, so they can look at the state in between.
 */
#include "launch_test_support.h"

#include "support/qt_printers.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using test::jsonObject;

const QString kDisplayLocale = u"/api/me/display-locale"_s;

// A fixed mode ignores the device languages. System takes the language part of the first tag,
// whatever its case, script or region, so "zh-Hant-TW" gives zh-CN, and falls back to en-US for
// other languages or an empty list.
TEST(DisplayLocale, ModeToLocale) {
    struct Case {
        DisplayLocaleMode mode;
        QStringList preferred;
        QString locale;
    };
    const Case cases[] = {
        {DisplayLocaleMode::En, {u"ko-KR"_s}, u"en-US"_s},
        {DisplayLocaleMode::Ko, {}, u"ko-KR"_s},
        {DisplayLocaleMode::Zh, {u"en-US"_s}, u"zh-CN"_s},
        {DisplayLocaleMode::System, {u"KO"_s}, u"ko-KR"_s},
        {DisplayLocaleMode::System, {u"zh-Hant-TW"_s, u"en"_s}, u"zh-CN"_s},
        {DisplayLocaleMode::System, {u"EN-gb"_s}, u"en-US"_s},
        // Only the first preferred language counts.
        {DisplayLocaleMode::System, {u"fr-FR"_s, u"ko-KR"_s}, u"en-US"_s},
        {DisplayLocaleMode::System, {}, u"en-US"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.preferred.join(u',').toStdString());
        EXPECT_EQ(localeForMode(c.mode, c.preferred), c.locale);
        // The flag says whether the choice is offered. Without it the overseas market is en-US
        // whatever the mode, and the Cn market is zh-CN with or without it.
        EXPECT_EQ(resolveActiveLocale(c.mode, true, Market::Overseas, c.preferred), c.locale);
        EXPECT_EQ(resolveActiveLocale(c.mode, false, Market::Overseas, c.preferred), u"en-US"_s);
        EXPECT_EQ(resolveActiveLocale(c.mode, true, Market::Cn, c.preferred), u"zh-CN"_s);
        EXPECT_EQ(resolveActiveLocale(c.mode, false, Market::Cn, c.preferred), u"zh-CN"_s);
    }
    // Mode names are case-sensitive: "EN" is not recognised and reads as System.
    EXPECT_EQ(readDisplayLocaleMode(u"EN"_s), DisplayLocaleMode::System);
    EXPECT_EQ(readDisplayLocaleMode(u"zh"_s), DisplayLocaleMode::Zh);
    EXPECT_EQ(displayLocaleModeName(DisplayLocaleMode::Ko), u"ko"_s);
}

class DisplayLocaleStoreTest : public test::LaunchFixture {
protected:
    // Each locale announced by the store, in order, so a repeated signal shows up as a repeated
    // entry.
    QStringList switchedTo;

    void SetUp() override {
        QObject::connect(&locale, &DisplayLocaleStore::activeLocaleChanged, &locale,
                         [this](const QString &active) { switchedTo << active; });
    }

    // The modes written to the service, in sending order. The requests are recorded when sent, so
    // one that is still unanswered is included.
    QList<QString> sentModes() const {
        QList<QString> modes;
        for (const TransportRequest &request : sentTo(kDisplayLocale))
            modes << QJsonDocument::fromJson(request.body.value_or(QByteArray())).object().value(u"mode"_s).toString();
        return modes;
    }
};

TEST_F(DisplayLocaleStoreTest, LaunchSettingDecidesWhetherTheChoiceIsOffered) {
    struct Case {
        const char *settings;
        DisplayLocaleApplyOptions options;
        bool enabled;
        DisplayLocaleMode mode;
    };
    // Lies after the present clock reading, so the configuration counts as requested after the
    // account switch in each row.
    const qint64 later = clock.monotonicMs() + 10;
    // Offering and adopting are separate. With adoptMode off, or with the unknown mode "fr", the
    // choice is offered but the mode stays System. A closed trust gate, the string "true" in place
    // of a boolean, or a setting that is not an object turns the offer off altogether.
    const Case cases[] = {
        {R"({"displayLocale": {"enabled": true, "mode": "ko"}})", {.requestedAt = later}, true, DisplayLocaleMode::Ko},
        {R"({"displayLocale": {"enabled": true, "mode": "ko"}})", {.trustGate = false, .requestedAt = later}, false,
         DisplayLocaleMode::System},
        {R"({"displayLocale": {"enabled": true, "mode": "ko"}})", {.adoptMode = false, .requestedAt = later}, true,
         DisplayLocaleMode::System},
        // Without a request time a server mode is never adopted.
        {R"({"displayLocale": {"enabled": true, "mode": "ko"}})", {}, true, DisplayLocaleMode::System},
        {R"({"displayLocale": {"enabled": "true", "mode": "ko"}})", {.requestedAt = later}, false,
         DisplayLocaleMode::System},
        {R"({"displayLocale": {"enabled": true, "mode": "fr"}})", {.requestedAt = later}, true,
         DisplayLocaleMode::System},
        {R"({"displayLocale": true})", {.requestedAt = later}, false, DisplayLocaleMode::System},
        {R"({})", {.requestedAt = later}, false, DisplayLocaleMode::System},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        // The row index makes each account name unique, so a mode adopted in one row cannot leak
        // into the next.
        test::await(locale.switchAccount(u"fresh account"_s + QString::number(&c - cases)));
        locale.applyLaunchSetting(jsonObject(c.settings), c.options);
        EXPECT_EQ(locale.snapshot().enabled, c.enabled);
        EXPECT_EQ(locale.snapshot().mode, c.mode);
        // Requests name a locale exactly when the choice is offered.
        EXPECT_EQ(locale.requestLocale().has_value(), c.enabled);
    }
}

TEST_F(DisplayLocaleStoreTest, TextsSwitchOnceWhenTheActiveLocaleChanges) {
    test::await(locale.switchAccount(u"u1"_s));
    locale.applyLaunchSetting(jsonObject(R"({"displayLocale": {"enabled": true}})"));
    EXPECT_TRUE(switchedTo.isEmpty()); // "system" on an English device is still en-US
    test::await(locale.setMode(DisplayLocaleMode::Zh));
    // Repeats the same choice to show that the signal follows a change of locale and not each
    // call.
    test::await(locale.setMode(DisplayLocaleMode::Zh));
    EXPECT_EQ(switchedTo, QStringList{u"zh-CN"_s});
    EXPECT_EQ(locale.requestLocale(), u"zh-CN"_s);
    locale.applyLaunchSetting(jsonObject(R"({"displayLocale": {"enabled": false}})"));
    // Withdrawing the offer falls back to en-US and is announced like any other switch, even
    // though the user chose nothing.
    EXPECT_EQ(switchedTo, (QStringList{u"zh-CN"_s, u"en-US"_s}));
    EXPECT_EQ(locale.requestLocale(), std::nullopt);
}

TEST_F(DisplayLocaleStoreTest, ChoicesAreStoredPerAccountAndLoadedOnSwitch) {
    // Answers each write-back at once, so none is left waiting when the account changes.
    transport.respond = [](const TransportRequest &) { return test::FakeTransport::ok(); };
    test::await(locale.switchAccount(u"u1"_s));
    EXPECT_TRUE(locale.snapshot().hydrated);
    test::await(locale.setMode(DisplayLocaleMode::Ko));
    EXPECT_EQ(storage.memory.entries().value(u"@plix/display_locale_mode_v1:u1"_s), u"ko"_s);
    // A choice is stored twice, under the account and under "anon". The second copy is what a
    // signed-out start reads further down.
    EXPECT_EQ(storage.memory.entries().value(u"@plix/display_locale_mode_v1:anon"_s), u"ko"_s);
    EXPECT_TRUE(locale.snapshot().selectedAt);

    test::await(locale.switchAccount(u"u2"_s));
    // An account without a stored mode starts at System and does not take over the "ko" left under
    // "anon".
    EXPECT_EQ(locale.snapshot().mode, DisplayLocaleMode::System);
    EXPECT_FALSE(locale.snapshot().selectedAt);
    test::await(locale.switchAccount(u"u1"_s));
    EXPECT_EQ(locale.snapshot().mode, DisplayLocaleMode::Ko);
    test::await(locale.switchAccount(std::nullopt));
    EXPECT_EQ(locale.snapshot().mode, DisplayLocaleMode::Ko); // the last choice on this device
    EXPECT_EQ(locale.snapshot().accountId, std::nullopt);
}

TEST_F(DisplayLocaleStoreTest, AChoiceMadeWhileTheStoredModeLoadsWins) {
    test::await(storage.memory.set(DisplayLocaleStore::storageKey(u"u1"_s), u"ko"_s));
    // Holds the storage read until the gate opens, which keeps the account switch half done while
    // the user chooses.
    storage.holdReads = true;
    auto switching = locale.switchAccount(u"u1"_s);
    EXPECT_FALSE(locale.snapshot().hydrated);
    // Made before the stored "ko" has been read. When the read completes late it must not
    // overwrite this newer choice.
    auto choosing = locale.setMode(DisplayLocaleMode::Zh);
    storage.gate.resolve();
    test::await(std::move(switching));
    test::await(std::move(choosing));
    EXPECT_EQ(locale.snapshot().mode, DisplayLocaleMode::Zh);
    EXPECT_TRUE(locale.snapshot().hydrated);
}

// At most one write is under way, and only the newest choice waits behind it. The first answer,
// even a failure, releases the waiting one and the failed write is not repeated. No launch setting
// is applied here, so writing back does not depend on the offer.
TEST_F(DisplayLocaleStoreTest, WriteBackSendsTheLatestChoiceOneAtATime) {
    test::await(locale.switchAccount(u"u1"_s));
    test::await(locale.setMode(DisplayLocaleMode::Ko));
    test::await(locale.setMode(DisplayLocaleMode::Zh));
    test::await(locale.setMode(DisplayLocaleMode::En));
    EXPECT_EQ(sentModes(), QList<QString>{u"ko"_s}); // one on the wire; "zh" was replaced by "en"
    answer(kDisplayLocale, QJsonValue(), 500);      // failures are dropped
    EXPECT_EQ(sentModes(), (QList<QString>{u"ko"_s, u"en"_s}));
    EXPECT_EQ(sentTo(kDisplayLocale).value(0).method, HttpMethod::Put);
    answer(kDisplayLocale, QJsonObject{{u"mode"_s, u"en"_s}});
    EXPECT_EQ(locale.snapshot().mode, DisplayLocaleMode::En);
}

TEST_F(DisplayLocaleStoreTest, WriteBackBelongsToItsAccount) {
    test::await(locale.switchAccount(u"u1"_s));
    test::await(locale.setMode(DisplayLocaleMode::Ko));
    test::await(locale.setMode(DisplayLocaleMode::Zh)); // waits behind "ko"
    test::await(locale.switchAccount(u"u2"_s));
    // The answer to "ko" arrives when u2 is already active. This is the moment when a waiting "zh"
    // would otherwise be sent.
    answer(kDisplayLocale, QJsonValue());
    EXPECT_EQ(sentModes(), QList<QString>{u"ko"_s}); // u1's "zh" is never sent as u2

    // Signed out: nothing to tell the service.
    test::await(locale.switchAccount(std::nullopt));
    test::await(locale.setMode(DisplayLocaleMode::En));
    // Still the single request from before: a choice made while signed out adds none.
    EXPECT_EQ(sentModes().size(), 1);
}

TEST(DisplayLocaleCn, TheCnMarketAlwaysShowsChinese) {
    MemoryKeyValueStore storage;
    ManualClock clock;
    // Built without an HTTP client or device languages, since this market needs neither to settle
    // on its locale.
    DisplayLocaleStore locale({.storage = &storage, .clock = &clock, .market = Market::Cn});
    test::await(locale.switchAccount(u"u1"_s));
    // Offers the choice, with a mode and a request time, so that only the market can be the reason
    // it is ignored.
    locale.applyLaunchSetting(QJsonObject{{u"displayLocale"_s, QJsonObject{{u"enabled"_s, true}, {u"mode"_s, u"en"_s}}}},
                              {.requestedAt = clock.monotonicMs()});
    test::await(locale.setMode(DisplayLocaleMode::Ko));
    EXPECT_FALSE(locale.snapshot().enabled);
    EXPECT_EQ(locale.activeLocale(), u"zh-CN"_s);
    EXPECT_EQ(locale.requestLocale(), std::nullopt);
}

} // namespace
} // namespace plix
