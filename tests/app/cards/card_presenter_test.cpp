// The presenter the chat uses: a row's tree from the message or the card
// state, nothing for cards that do not render, navigation through the
// router, service actions through the sync with a toast when they fail.
#include "app/features/cards/card_presenter.h"
#include "app/i18n/locale_store.h"
#include "app/nav/router.h"
#include "app/overlays/toast_host.h"
#include "core/messages/message_schema.h"
#include "core/time/manual_clock.h"

#include "core/cards/card_json.h"
#include "core/cards/fake_cards_api.h"
#include "support/await.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

// Feeds hand-made message records to a presenter wired to a real sync, router and toast host, with
// only the card service faked. Records go in through messagesRead, trees come out of treeFor or
// treeOf, and the action maps found in a tree go back in through trigger. The fake keeps each sent
// action open until the test answers it, so the state before and after the answer can both be
// checked.
const QJsonObject kTemplate = cardTemplate(json(R"({"t":"col","children":[
    {"t":"switch","on":{"$":"data.on"},"action":{"type":"app.update","args":{"id":"r1","field":"on","value":false}}},
    {"t":"button","label":"Manage","action":{"type":"reminder.openManage","args":{"conversationId":"c1"}}}]})"),
    {{u"shell"_s, json(R"({"style":"note","summary":"Notes"})")}});

ImMessage record(const QString &id, const QJsonValue &attachedCard) {
    QJsonObject payload{{u"text"_s, u"Hello"_s}};
    // Only an undefined value leaves the key out. A default QJsonValue is null, so the "plain"
    // record made with {} carries an attachedCard of null.
    if (!attachedCard.isUndefined())
        payload.insert(u"attachedCard"_s, attachedCard);
    return readImMessage(QJsonObject{{u"messageId"_s, id}, {u"conversationId"_s, u"c1"_s}, {u"conversationSeq"_s, 1},
                                     {u"messageType"_s, u"TEXT"_s}, {u"displayPayload"_s, payload}});
}

class CardPresenterTest : public ::testing::Test {
protected:
    ManualClock clock;
    FakeCardsApi api;
    // The sync points at the api and clock above it, and the presenter below takes the sync,
    // router, toasts and locale. Members are built in this order and destroyed in reverse, so keep
    // whatever is used above its user.
    CardSync sync{CardSyncDeps{&api, &clock, {}, [] { return 0.0; }, {}, {}}};
    app::Router router{u"/"_s};
    app::ToastHost toasts{clock};
    app::LocaleStore locale;
    app::CardPresenter presenter{sync, router, toasts, locale};

    void flush() {
        // One round may queue work for the next, so a single pass might stop before a resolved
        // answer has reached the toast.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_F(CardPresenterTest, RowsGetATreeOnlyForCardsThatRender) {
    QJsonObject broken = fullCard(kTemplate, {});
    // The card stays whole apart from its template, whose root type is now one that does not
    // render.
    broken.insert(u"template"_s, cardTemplate(json(R"({"t":"iframe"})")));
    const QList<ImMessage> records = {
        record(u"full"_s, fullCard(kTemplate, {{u"on"_s, true}})), record(u"hidden"_s, json(R"({"hidden":true})")),
        record(u"deferred"_s, json(R"({"data":null})")), record(u"broken"_s, broken), record(u"plain"_s, {})};
    presenter.messagesRead(u"c1"_s, records);
    const QVariantMap tree = presenter.treeFor(records[0]).toMap();
    EXPECT_EQ(tree[u"messageText"_s], QVariant(u"Hello"_s));
    EXPECT_EQ(tree[u"shell"_s].toMap()[u"summary"_s], QVariant(u"Notes"_s));
    EXPECT_EQ(tree[u"root"_s].toMap()[u"t"_s], QVariant(u"col"_s));
    // Index 0 is the one card that renders; the other four must give an invalid QVariant.
    for (qsizetype i = 1; i < records.size(); ++i)
        EXPECT_FALSE(presenter.treeFor(records[i]).isValid()) << records[i].messageId.toStdString();
    // A card without data has no tree, yet the sync already knows what it depends on.
    EXPECT_EQ(sync.entry(u"c1"_s, u"deferred"_s)->deps, QStringList{u"reminders:c1"_s});
}

TEST_F(CardPresenterTest, ActionsNavigateOrActAndFailuresRollBackWithAToast) {
    presenter.messagesRead(u"c1"_s, {record(u"m1"_s, fullCard(kTemplate, {{u"on"_s, true}, {u"record"_s, json(R"({"_id":"r1","on":true})")}}))});
    const QVariantMap root = presenter.treeOf(u"c1"_s, u"m1"_s).toMap()[u"root"_s].toMap();
    const QVariantList children = root[u"children"_s].toList();

    presenter.trigger(u"c1"_s, u"m1"_s, children[1].toMap()[u"action"_s]);
    EXPECT_EQ(router.current(), u"/reminders/c1"_s);
    EXPECT_TRUE(api.actions.isEmpty()) << "navigation is never sent";

    presenter.trigger(u"c1"_s, u"m1"_s, QVariantMap{{u"type"_s, u"shell.exec"_s}});
    EXPECT_TRUE(api.actions.isEmpty());

    // The spy starts after the navigation, so it counts only changes caused by the switch.
    QSignalSpy changed(&presenter, &app::CardPresenter::treesChanged);
    presenter.trigger(u"c1"_s, u"m1"_s, children[0].toMap()[u"action"_s]);
    ASSERT_EQ(api.actions.size(), 1);
    // The answer is still open here, so this change is the optimistic one.
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(api.actions[0]->request.value(u"type"_s), QJsonValue(u"app.update"_s));
    api.actions[0]->answer.resolve(CardActionAnswer{u"read_only"_s, {}});
    flush();
    ASSERT_EQ(toasts.toasts().size(), 1);
    EXPECT_EQ(toasts.toasts()[0].toMap()[u"text"_s], QVariant(locale.text(u"cards.readOnly"_s)));
    // The refused change must be gone from the entry as well, not just reported in a toast.
    EXPECT_TRUE(sync.entry(u"c1"_s, u"m1"_s)->optimistic.isEmpty());
}

} // namespace
