/*
 * Builds the objects behind the Messages tab and wires them together. Parts holds them all, and
 * they reach each other by address or through small callbacks, so the order of its members decides
 * whether construction and destruction are valid. Events from outside are tied in here: a change
 * of user resets the pins, the network's return goes to the lifecycle, and a new language
 * refreshes the list model's texts. The public class hands out references into Parts.
 */
#include "app/messages/messaging_services.h"

#include "app/i18n/locale_store.h"
#include "app/messages/inbox_view.h"
#include "app/nav/router.h"
#include "app/stores/auth_store.h"
#include "core/env/environment_state.h"
#include "core/http/network_watch.h"
#include "core/im/im_api.h"
#include "core/inbox/conversation_cache.h"
#include "core/inbox/conversation_list_store.h"
#include "core/inbox/conversation_warmer.h"
#include "core/inbox/group_list_store.h"
#include "core/inbox/inbox_list_model.h"
#include "core/inbox/messaging_lifecycle.h"
#include "core/pins/island_pins_api.h"
#include "core/pins/pinned_islands_store.h"
#include "core/pins/pinned_islands_sync.h"
#include "core/realtime/activity_app_state.h"
#include "core/realtime/app_realtime_client.h"
#include "core/realtime/realtime_manager.h"
#include "core/realtime/session_token_source.h"
#include "core/session/auth_controller.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace plix::app {

namespace {

// An empty string means nobody is signed in; the session subscription below uses the same
// convention.
QString currentUserNo(const AuthController &auth) {
    const auto &session = auth.getSession();
    return session ? session->userNo : QString();
}

// Reads group.conversationId from each island card in the session, in card order. A card without
// it adds an empty string, since the JSON conversions default instead of failing.
QStringList sessionGroupConversationIds(const AuthController &auth) {
    QStringList ids;
    if (const auto &session = auth.getSession()) {
        for (const QJsonObject &card : session->spaces)
            ids << card.value("group"_L1).toObject().value("conversationId"_L1).toString();
    }
    return ids;
}

// The QPointer is taken by value so that it lives in the coroutine's own frame. A QCoro task
// starts running when called, so the caller may drop the returned task.
QCoro::Task<> refreshSessionSpaces(QPointer<AuthStore> store) {
    if (!store)
        co_return;
    auto refreshing = store->refreshSpaces(); // never throws; false on failure
    co_await std::move(refreshing);
}

} // namespace

// Members in construction order; destroyed in reverse, so every object goes
// before what it uses.
struct MessagingServices::Parts {
    MessagingServicesDeps deps;
    SessionTokenSource tokens;
    ActivityAppState appState;
    RealtimeManager realtime;
    std::unique_ptr<IslandPinsApi> pinsApi;
    PinnedIslandsStore pins;
    PinnedIslandsSync pinsSync;
    std::unique_ptr<ImApi> im;
    GroupListStore groups;
    ConversationListStore list;
    MemoryConversationCache cache;
    ConversationWarmer warmer;
    MessagingLifecycle lifecycle;
    InboxListModel model;
    InboxView view;
    std::function<void()> unsubscribeSession;

    // Static because it runs while Parts is still being constructed. The tokens and app state are
    // passed as pointers and kept by the result, so both must be declared before realtime.
    static RealtimeManagerDeps realtimeDeps(const MessagingServicesDeps &d, SessionTokenSource *tokens,
                                            ActivityAppState *appState) {
        Clock *clock = d.clock;
        RealtimeManagerDeps out;
        out.clock = clock;
        out.tokens = tokens;
        out.activity = appState;
        out.isNetworkKnownDown = [network = d.network] { return network->isKnownDown(); };
        // Called whenever the manager wants a client, long after this function has returned, so it
        // captures the pointers by value.
        out.createClient = [clock, tokens](RealtimeClientCallbacks callbacks) {
            AppRealtimeEnvironment environment;
            environment.clock = clock;
            environment.tokens = tokens;
            return createAppRealtimeClient(environment, std::move(callbacks));
        };
        return out;
    }

    static InboxRowTexts rowTexts(LocaleStore *locale) {
        InboxRowTexts texts;
        // Asks the store at each call, so the texts follow the current language; a key without a
        // text comes back as the key itself.
        texts.translate = [locale](QStringView key) { return locale->text(key.toString()); };
        texts.locale = locale->language();
        return texts;
    }

    // The callbacks copy single pointers out of d, because d is a parameter that ends with the
    // constructor. Others capture this or take members' addresses, so a Parts must stay where it
    // was built, which the unique_ptr in MessagingServices ensures.
    explicit Parts(MessagingServicesDeps d)
        : deps(d), tokens(*d.auth), appState(*d.activity), realtime(realtimeDeps(d, &tokens, &appState)),
          pinsApi(createIslandPinsApi(*d.http)),
          pins(*pinsApi, *d.storage,
               [auth = d.auth] { return PinsContext{.apiOrigin = resolveApiBaseUrl(), .userNo = currentUserNo(*auth)}; }),
          pinsSync(pins, {.realtime = &realtime, .activity = d.activity}), im(createImApi(*d.http)),
          groups(*d.http, *d.storage, [auth = d.auth] { return currentUserNo(*auth); }, {}, d.workPool),
          list({.groups = &groups,
                .clock = d.clock,
                .currentUserNo = [auth = d.auth] { return currentUserNo(*auth); },
                .isPinned = [this](const QString &id) { return pins.isPinned(id); },
                .sessionGroupConversationIds = [auth = d.auth] { return sessionGroupConversationIds(*auth); },
                .refreshSessionSpaces = [store = QPointer(d.authStore)] { refreshSessionSpaces(store); }}),
          warmer(*im, cache),
          lifecycle({.auth = d.auth,
                     .realtime = &realtime,
                     .list = &list,
                     .groups = &groups,
                     .cache = &cache,
                     .warmer = &warmer,
                     .clock = d.clock}),
          model(list, *d.clock, rowTexts(d.locale)),
          view({.list = &list,
                .model = &model,
                .groups = &groups,
                .api = im.get(),
                .pins = &pins,
                .pinsSync = &pinsSync,
                .navigate = [router = d.router](const QString &path) { router->push(path); },
                .toasts = d.toasts,
                .alerts = d.alerts,
                .locale = d.locale,
                .clock = d.clock}) {
        // The model is built from the list, so it can be set as the list's observer only once both
        // exist.
        list.setObserver(&model);
        // The list sees the pins through the isPinned callback, so a change has to be passed on to
        // it here.
        QObject::connect(&pins, &PinnedIslandsStore::pinnedChanged, &list, [this] { list.reorder(); });
        QObject::connect(d.network, &NetworkWatch::cameOnline, &list, [this] { lifecycle.notifyNetworkOnline(); });
        // The pins belong to one account: a change of user starts them over.
        unsubscribeSession = d.auth->subscribeSession([this](const SessionChange &change) -> std::optional<QCoro::Task<>> {
            const QString before = change.previous ? change.previous->userNo : QString();
            const QString after = change.session ? change.session->userNo : QString();
            // A session change that keeps the user number leaves the pins alone; signing out, say
            // from "7" to "", or switching from "7" to "8" resets them.
            if (before != after)
                pins.resetForContext();
            return std::nullopt;
        });
    }

    // Runs before any member is destroyed. The session subscription goes first since its callback
    // uses pins, and the observer is cleared because the model is destroyed before the list.
    ~Parts() {
        if (unsubscribeSession)
            unsubscribeSession();
        list.setObserver(nullptr);
    }
};

MessagingServices::MessagingServices(MessagingServicesDeps deps) : parts_(std::make_unique<Parts>(deps)) {
    // The locale store outlives this object; with the model as context, the connection ends when
    // the model is destroyed.
    QObject::connect(deps.locale, &LocaleStore::languageChanged, &parts_->model, [parts = parts_.get()] {
        parts->model.refreshTexts();
    });
}

// Defaulted here and not in the header, where Parts is an incomplete type that unique_ptr could
// not delete.
MessagingServices::~MessagingServices() = default;

RealtimeManager &MessagingServices::realtime() const { return parts_->realtime; }
PinnedIslandsStore &MessagingServices::pins() const { return parts_->pins; }
ConversationListStore &MessagingServices::list() const { return parts_->list; }
GroupListStore &MessagingServices::groups() const { return parts_->groups; }
ImApi &MessagingServices::im() const { return *parts_->im; }
InboxView &MessagingServices::view() const { return parts_->view; }

} // namespace plix::app
