/*
 * Builds the objects behind the Messages tab and wires them to each other and to the app's
 * services. Parts holds them in dependency order, and its constructor hands each one pointers or
 * callbacks to those it needs. Island cards answered by the service flow from the group store into
 * the kept list, which the conversation list can read back at the next start. Changes of pins,
 * language, launch settings, network and session arrive as signals or callbacks and are passed on
 * to the list, the model or the lifecycle. The destructor takes back the hooks that reach outside
 * before the members go.
 */
#include "app/features/inbox/inbox_feature.h"

#include "app/i18n/locale_store.h"
#include "app/features/inbox/inbox_view.h"
#include "app/features/launch/launch_feature.h"
#include "app/nav/router.h"
#include "app/features/session/auth_store.h"
#include "app/root/app_services.h"
#include "app/root/window_activity.h"
#include "core/env/environment_state.h"
#include "core/http/network_watch.h"
#include "core/im/im_api.h"
#include "core/chat/conversation_store.h"
#include "core/inbox/conversation_list_store.h"
#include "core/inbox/conversation_warmer.h"
#include "core/inbox/group_list_store.h"
#include "core/inbox/inbox_list_model.h"
#include "core/inbox/island_list_cache.h"
#include "core/inbox/messaging_lifecycle.h"
#include "core/launch/launch_store.h"
#include "core/pins/island_pins_api.h"
#include "core/pins/pinned_islands_store.h"
#include "core/pins/pinned_islands_sync.h"
#include "core/realtime/realtime_manager.h"
#include "core/session/auth_controller.h"
#include "core/session/session_http_stack.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace plix::app {

namespace {

// Empty when nobody is signed in, so callers can compare users without checking for a session
// first.
QString currentUserNo(const AuthController &auth) {
    const auto &session = auth.getSession();
    return session ? session->userNo : QString();
}

// One id per space card, in card order. A card without a group or id adds an empty string, because
// missing JSON values convert to empty ones.
QStringList sessionGroupConversationIds(const AuthController &auth) {
    QStringList ids;
    if (const auto &session = auth.getSession()) {
        for (const QJsonObject &card : session->spaces)
            ids << card.value("group"_L1).toObject().value("conversationId"_L1).toString();
    }
    return ids;
}

// The kept list is read, remembered and prefetched under both the service origin and the user,
// looked up anew at each call.
IslandListAccount currentAccount(const AuthController &auth) {
    return {.apiOrigin = resolveApiBaseUrl(), .userNo = currentUserNo(auth)};
}

// The pointer is taken by value, so the coroutine has its own copy after the calling lambda
// returns. The store is checked before use and not touched again after the wait. The caller drops
// the task, which runs on by itself.
QCoro::Task<> refreshSessionSpaces(QPointer<AuthStore> store) {
    if (!store)
        co_return;
    auto refreshing = store->refreshSpaces(); // never throws; false on failure
    co_await std::move(refreshing);
}

} // namespace

// Members in construction order; destroyed in reverse, so every object goes
// before what it uses.
struct InboxFeature::Parts {
    std::unique_ptr<IslandPinsApi> pinsApi;
    PinnedIslandsStore pins;
    PinnedIslandsSync pinsSync;
    std::unique_ptr<ImApi> im;
    IslandListCache keptList;
    GroupListStore groups;
    ConversationListStore list;
    ConversationStore cache;
    ConversationWarmer warmer;
    MessagingLifecycle lifecycle;
    InboxListModel model;
    InboxView view;
    std::function<void()> unsubscribeSession;
    std::function<void()> unregisterCleanup;
    Subscription keepAnswers;

    // The archived setting as last seen, so that a change of some other launch setting does not
    // cause a sync.
    bool archivedShown = false;

    // Translations and the unconfirmed mark of a pin are looked up at each call, so the locale
    // store and the pins must outlive the model that gets these texts. The language and the time
    // setting are only copied here; the textsChanged and changed handlers in the constructor keep
    // them current.
    static InboxRowTexts rowTexts(LocaleStore *locale, const LaunchStore &launch, const PinnedIslandsStore &pins) {
        InboxRowTexts texts;
        texts.pinUnconfirmed = [&pins](const QString &id) { return pins.isPinUnconfirmed(id); };
        texts.translate = [locale](QStringView key) { return locale->text(key.toString()); };
        texts.locale = locale->language();
        texts.showTime = launch.lastMessageTimeEnabled();
        return texts;
    }

    // Members are initialized in the order they are declared, not as listed here. A new member
    // must therefore be declared after those its arguments use at once, as warmer does with im and
    // cache.
    Parts(AppServices &s, AuthStore &authStore, LaunchStore &launch)
        : pinsApi(createIslandPinsApi(s.session.http())),
          pins(*pinsApi, s.storage,
               [auth = &s.session.controller()] {
                   // Built at each call, so the pins see the user signed in at that moment and not
                   // the one at construction.
                   return PinsContext{.apiOrigin = resolveApiBaseUrl(), .userNo = currentUserNo(*auth)};
               }),
          pinsSync(pins, {.realtime = &s.realtime, .activity = &s.activity}), im(createImApi(s.session.http())),
          keptList(s.storage, s.clock, s.workPool),
          groups(s.session.http(), s.storage, [auth = &s.session.controller()] { return currentUserNo(*auth); },
                 [&launch] { return launch.friendRelationV2Enabled(); }, s.workPool),
          list({.groups = &groups,
                .clock = &s.clock,
                .currentUserNo = [auth = &s.session.controller()] { return currentUserNo(*auth); },
                .isPinned = [this](const QString &id) { return pins.isPinned(id); },
                .sessionGroupConversationIds =
                    [auth = &s.session.controller()] { return sessionGroupConversationIds(*auth); },
                .refreshSessionSpaces = [store = QPointer(&authStore)] { refreshSessionSpaces(store); },
                .keptList = [this, auth = &s.session.controller()] { return keptList.read(currentAccount(*auth)); },
                .keptHead = [this, auth = &s.session.controller()] {
                    return keptList.readHead(currentAccount(*auth));
                }}),
          warmer(im->messages, cache),
          lifecycle({.auth = &s.session.controller(),
                     .realtime = &s.realtime,
                     .list = &list,
                     .groups = &groups,
                     .cache = &cache,
                     .warmer = &warmer,
                     .clock = &s.clock,
                     .participants = &im->participants}),
          model(list, s.clock, rowTexts(&s.locale, launch, pins)),
          view({.list = &list,
                .model = &model,
                .groups = &groups,
                .api = im.get(),
                .pins = &pins,
                .pinsSync = &pinsSync,
                // Another chat replaces the one shown (in the split pane too).
                .navigate =
                    [router = &s.router](const QString &path) {
                        // From a tab path the chat is pushed. From "/chat/group/a", opening
                        // "/chat/dm/b" replaces it, so going back leads to what lay under the
                        // first chat and not through each chat opened.
                        const QString top = router->current();
                        if (top.startsWith(u"/chat/group/"_s) || top.startsWith(u"/chat/dm/"_s))
                            router->replace(path);
                        else
                            router->push(path);
                    },
                .toasts = &s.toasts,
                .alerts = &s.alerts,
                .locale = &s.locale,
                .clock = &s.clock,
                .activity = &s.activity}) {
        // Set once both exist; the destructor clears it again because the model is destroyed
        // before the list.
        list.setObserver(&model);
        // Saves the cards under the account signed in when they arrive. The subscription is
        // declared after keptList and groups, so it is dropped before either of them.
        keepAnswers = groups.subscribeCardsUpdated([this, auth = &s.session.controller()](const IslandCardsUpdate &u) {
            keptList.remember(currentAccount(*auth), u.cards);
        });
        // Sign-out or another account: the previous one's list is not kept.
        // The list goes before the kept lists, so while it lives they do.
        unregisterCleanup = authStore.registerAccountCleanup([list = QPointer(&list), kept = &keptList](
                                                                 const QString &previousUserNo) {
            if (list)
                kept->forget(previousUserNo);
        });
        // The list asks for pins through its isPinned callback, so it has to be told to sort again
        // when they change.
        QObject::connect(&pins, &PinnedIslandsStore::pinnedChanged, &list, [this] { list.reorder(); });
        QObject::connect(&s.network, &NetworkWatch::cameOnline, &list, [this] { lifecycle.notifyNetworkOnline(); });
        // The pins belong to one account: a change of user starts them over.
        unsubscribeSession = s.session.controller().subscribeSession(
            [this](const SessionChange &change) -> std::optional<QCoro::Task<>> {
                // A missing session counts as an empty user: signing in compares "" with "u1" and
                // resets the pins, while a new session for "u1" leaves them alone.
                const QString before = change.previous ? change.previous->userNo : QString();
                const QString after = change.session ? change.session->userNo : QString();
                if (before != after)
                    pins.resetForContext();
                // The stored session is back: read its kept list while the
                // window builds the tab that shows it.
                if (change.reason == SessionChangeReason::Bootstrap && change.session && list.entries().isEmpty()) {
                    // The pins first (the list sorts by them): the store reads in call order.
                    [[maybe_unused]] auto hydrating = pins.hydrate();
                    keptList.prefetch({.apiOrigin = resolveApiBaseUrl(), .userNo = after});
                }
                return std::nullopt;
            });
        QObject::connect(&pins, &PinnedIslandsStore::stateChanged, &model, [this] { model.refreshPinPending(); });
        QObject::connect(&s.locale, &LocaleStore::textsChanged, &model,
                         [this, locale = &s.locale] { model.refreshTexts(locale->language()); });
        // Starts from the present setting, so the first change signal syncs only if the setting
        // really differs.
        archivedShown = launch.friendRelationV2Enabled();
        QObject::connect(&launch, &LaunchStore::changed, &model, [this, &launch] {
            model.setShowTime(launch.lastMessageTimeEnabled());
            // Archived islands come with the next load once they are asked for.
            const bool archived = launch.friendRelationV2Enabled();
            // The exchange stores the new value and gives back the old one: false to true syncs
            // once, and a further signal with true does nothing.
            if (archived != std::exchange(archivedShown, archived))
                [[maybe_unused]] auto sync = list.syncLatest();
        });
    }

    // The hooks capture this or members, so they are removed while all members still exist. Either
    // function may be empty and is checked before the call.
    ~Parts() {
        if (unregisterCleanup)
            unregisterCleanup();
        if (unsubscribeSession)
            unsubscribeSession();
        list.setObserver(nullptr);
    }
};

InboxFeature::InboxFeature(AppServices &services, AuthStore &auth, LaunchFeature &launch)
    : parts_(std::make_unique<Parts>(services, auth, launch.launch())) {}

InboxFeature::~InboxFeature() = default;

// These references point into parts_ and are valid only as long as the feature itself.
PinnedIslandsStore &InboxFeature::pins() const { return parts_->pins; }
ConversationListStore &InboxFeature::list() const { return parts_->list; }
GroupListStore &InboxFeature::groups() const { return parts_->groups; }
ImApi &InboxFeature::im() const { return *parts_->im; }
ConversationStore &InboxFeature::cache() const { return parts_->cache; }
InboxView &InboxFeature::view() const { return parts_->view; }
InboxListModel &InboxFeature::listModel() const { return parts_->model; }

} // namespace plix::app
