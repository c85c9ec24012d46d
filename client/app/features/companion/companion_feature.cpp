/*
 * Connects the companion and island-agent stores to account, realtime, network, window and route
 * changes, and turns their state into the entry row, the per-screen views and the chat actions.
 * Realtime events are parsed in Parts and go to the open indicator views or to the typing and run
 * stores; a change in the companion store comes back out as entryChanged. mount() has to run
 * before events or the signed-in account reach the sync. The longer actions are coroutines that
 * copy what they need from the group list first and check that the feature still exists after a
 * suspension.
 */
#include "app/features/companion/companion_feature.h"

#include "app/features/companion/agent_indicator_view.h"
#include "app/features/companion/agent_persona_view.h"
#include "app/features/companion/companion_chat_view.h"
#include "app/features/companion/companion_settings_view.h"
#include "app/features/inbox/inbox_feature.h"
#include "app/features/inbox/inbox_view.h"
#include "app/features/session/auth_store.h"
#include "app/i18n/locale_store.h"
#include "app/nav/router.h"
#include "app/overlays/toast_host.h"
#include "app/root/app_services.h"
#include "app/root/window_activity.h"
#include "core/async/lifetime.h"
#include "core/companion/agent_activity.h"
#include "core/companion/agent_reply_mode.h"
#include "core/companion/agent_typing.h"
#include "core/companion/companion_api.h"
#include "core/companion/companion_notification_source.h"
#include "core/companion/companion_store.h"
#include "core/companion/companion_sync.h"
#include "core/companion/interpret_pending.h"
#include "core/companion/island_agent_api.h"
#include "core/env/environment_state.h"
#include "core/env/server_timestamp.h"
#include "core/http/network_watch.h"
#include "core/im/endpoint_registry.h"
#include "core/im/im_api.h"
#include "core/text/path_component.h"
#include "core/im/im_outbox_event.h"
#include "core/inbox/conversation_list_store.h"
#include "core/inbox/group_list_store.h"
#include "core/inbox/inbox_rules.h"
#include "core/messages/time_labels.h"
#include "core/realtime/realtime_events.h"
#include "core/realtime/realtime_manager.h"
#include "core/session/session_http_stack.h"
#include "core/text/bidi_isolate.h"
#include "core/time/clock.h"

#include <QtCore/QSysInfo>
#include <QtCore/QUuid>

#include <cmath>

using namespace Qt::StringLiterals;

namespace plix::app {
namespace {

// Empty for a signed-out user and also while the status is still loading, so a caller that must
// tell the two apart has to check the status itself.
QString signedInUser(const AuthStore &auth) {
    return auth.status() == AuthStore::Status::Authed ? auth.userNo() : QString();
}

// Matches an island by its group chat or by its private AI chat, so either id leads to the same
// summary; null when the list is not loaded or nothing matches. The pointer goes into the store's
// own list, so callers copy the fields they need before any work that outlasts the call.
const GroupSummary *islandOf(const GroupListStore &groups, const QString &conversationId) {
    if (!groups.groups())
        return nullptr;
    for (const GroupSummary &g : *groups.groups()) {
        if (g.conversationId == conversationId || (g.directAi && g.directAi->conversationId == conversationId))
            return &g;
    }
    return nullptr;
}

// An island that lists no capabilities allows everything it always did.
bool allows(const GroupSummary &island, QStringView capability) {
    // Only a missing list grants everything; a list that is present but empty refuses every
    // capability.
    return !island.capabilities || island.capabilities->contains(capability.toString());
}

} // namespace

// Members are built in declaration order and destroyed in reverse, and that order matters: api
// comes before the store that holds its raw pointer, and the store before the notifications and
// the sync that refer to it.
struct CompanionFeature::Parts {
    AppServices &s;
    AuthStore &auth;
    InboxFeature &inbox;
    EndpointRegistry endpoints;
    std::unique_ptr<CompanionApi> api;
    CompanionStore store;
    CompanionNotificationSource notifications;
    CompanionSync sync;
    AgentTypingStore typing;
    AgentActivityRuns runs;
    InterpretPendingStore interpret;
    std::unique_ptr<IslandAgentApi> agentApi;
    // Reply modes shown while their change is on its way or the list catches up.
    QHash<QString, QString> shownModes;
    // The screens can destroy these views at any time, so they are held as QPointers and dead
    // entries are pruned on the next lookup.
    QList<QPointer<AgentIndicatorView>> indicators;
    // Used for identity only; the pointers are compared and never dereferenced.
    QSet<const QObject *> focusedChats;
    std::vector<Subscription> subscriptions;
    RealtimeStatus lineStatus = RealtimeStatus::Idle;
    QString followedUser;
    bool mounted = false;
    // The last member, so it is destroyed first, while the stores and APIs above are still alive.
    // Its signal goes to the coroutines started by openPrivateChat and toggleReplyMode.
    Lifetime lifetime;

    // The lambdas given to the store capture this, which holds because Parts stays at one heap
    // address behind parts_. The endpoint scope is passed as a function too, so it reads the
    // account and base URL when called, not the ones in force at construction.
    Parts(AppServices &services, AuthStore &authStore, InboxFeature &inboxFeature)
        : s(services), auth(authStore), inbox(inboxFeature),
          endpoints(inboxFeature.im().endpoints, services.storage,
                    [&authStore] { return EndpointScope{signedInUser(authStore), resolveApiBaseUrl()}; },
                    QSysInfo::productVersion()),
          api(createCompanionApi(services.session.http())),
          store({.api = api.get(),
                 .clock = &services.clock,
                 .endpoints = {.ensure = [this] { return endpoints.ensureEndpointId(); },
                               .peek = [this] { return endpoints.peekEndpointId(); },
                               .invalidate = [this] { return endpoints.invalidateEndpointId(); },
                               .isRejected = isEndpointRejectedError}}),
          notifications(store), sync(store, services.clock), typing(services.clock), runs(services.clock), interpret(services.clock),
          agentApi(createIslandAgentApi(services.session.http())) {}

    // Prunes destroyed views before the loop, which is what allows the loop to dereference each
    // entry unchecked. The returned raw pointers are meant for immediate use, not for keeping.
    QList<AgentIndicatorView *> indicatorsOf(const QString &conversationId) {
        indicators.removeIf([](const QPointer<AgentIndicatorView> &v) { return v.isNull(); });
        QList<AgentIndicatorView *> out;
        for (const auto &v : indicators) {
            if (v->conversationId() == conversationId)
                out.append(v.data());
        }
        return out;
    }

    // Routes an outbox event to each open indicator of its conversation. With no indicator open,
    // only a skipped reply is still acted on, directly in the typing store.
    void onOutbox(const QJsonValue &data) {
        ImOutboxEvent event;
        try {
            event = readImOutboxEvent(data);
        } catch (const Error &) {
            // A payload that cannot be read is dropped, so one malformed event does not disturb
            // the realtime callback that delivered it.
            return;
        }
        const QList<AgentIndicatorView *> views = indicatorsOf(event.conversationId);
        for (AgentIndicatorView *view : views)
            view->handle(event);
        // A conversation that is not open still settles, so it opens without a stale line.
        if (views.isEmpty() && event.eventType.value == ImOutboxEventType::AssistantReplySkipped
            && !event.conversationId.isEmpty())
            typing.replySkipped(event.conversationId, std::nullopt, typing.sinceSeq(event.conversationId));
    }

    void onActivity(const QJsonValue &data) {
        AgentActivityEvent event;
        try {
            event = readAgentActivityEvent(data);
        } catch (const Error &) {
            return;
        }
        // Runs count only on a conversation shown in the foreground over a ready line.
        bool shown = false;
        // One visible view is enough: with two indicators on the same conversation, one hidden and
        // one on screen, shown ends up true.
        for (AgentIndicatorView *view : indicatorsOf(event.conversationId))
            shown = shown || view->visibleOnScreen();
        // A stale line is the middle case: runs already present are kept by the status handler in
        // mount(), but new events are not applied until the line is ready again.
        if (shown && s.activity.isActive() && lineStatus == RealtimeStatus::Ready)
            runs.apply(event);
    }

    // Tracks focus per view but reports it as one flag. If views A and B both have focus and A
    // loses it, the set still holds B, so the store keeps hearing true; it hears false once the
    // set is empty. Without a conversation id the set is updated and the store is not told.
    void reportFocus(const QObject *view, const QString &conversationId, bool focused) {
        if (focused)
            focusedChats.insert(view);
        else
            focusedChats.remove(view);
        if (!conversationId.isEmpty())
            store.setFocused(conversationId, !focusedChats.isEmpty());
    }

    void followAuth() {
        // While loading, signedInUser() returns an empty string, which would look like a sign-out
        // and wipe the state below.
        if (auth.status() == AuthStore::Status::Loading)
            return;
        const QString user = signedInUser(auth);
        // AuthStore can signal a change that leaves the user the same; returning here keeps typing
        // lines, runs and shown modes alive. Starting signed out also ends here, as both strings
        // are empty.
        if (user == followedUser)
            return;
        followedUser = user;
        // Everything tied to the previous account's conversations goes before the sync is given
        // the new one, so nothing of the old user shows under the next.
        typing.clearAll();
        runs.clearAll();
        interpret.clearAll();
        shownModes.clear();
        sync.setAccount(user, resolveApiBaseUrl());
    }
};

// Only the links between the feature's own stores are made here; those to outside events wait for
// mount().
CompanionFeature::CompanionFeature(AppServices &services, AuthStore &auth, InboxFeature &inbox)
    : parts_(std::make_unique<Parts>(services, auth, inbox)) {
    Parts &p = *parts_;
    // One signal notifies all the entry properties, since they are all derived from this store.
    // The inbox view gets the unread count first, so its total is already updated when
    // entryChanged is handled.
    connect(&p.store, &CompanionStore::changed, this, [this] {
        parts_->inbox.view().setCompanionUnread(parts_->store.unreadCount());
        emit entryChanged();
    });
    // A started run switches on suppression in the typing store, so the conversation does not show
    // a typing line beside the run's activity.
    connect(&p.runs, &AgentActivityRuns::startedRun, this,
            [this](const QString &id) { parts_->typing.setSuppressed(id, true); });
}

CompanionFeature::~CompanionFeature() {
    // The callbacks reach through parts_, so the subscriptions are dropped while everything they
    // use still exists.
    parts_->subscriptions.clear();
}

void CompanionFeature::mount() {
    Parts &p = *parts_;
    // A second call would double the subscriptions and connections, and every event would then be
    // handled twice.
    if (p.mounted)
        return;
    p.mounted = true;
    // The payload is ignored: the event only tells the sync that something changed.
    p.subscriptions.push_back(p.s.realtime.onEvent(BIG_OCTOPUS_CHANGED.toString(),
                                                   [this](const QJsonValue &, const WsEnvelope &) {
                                                       parts_->sync.changeSignal();
                                                   }));
    p.subscriptions.push_back(p.s.realtime.onEvent(WS_EVENT_IM_OUTBOX.toString(),
                                                   [this](const QJsonValue &data, const WsEnvelope &) {
                                                       parts_->onOutbox(data);
                                                   }));
    p.subscriptions.push_back(p.s.realtime.onEvent(WS_EVENT_AGENT_ACTIVITY_UPDATED.toString(),
                                                   [this](const QJsonValue &data, const WsEnvelope &) {
                                                       parts_->onActivity(data);
                                                   }));
    p.subscriptions.push_back(p.s.realtime.subscribeStatus([this](RealtimeStatus status) {
        Parts &parts = *parts_;
        // The new status is stored before anything acts on it, and the old one is kept to detect
        // the edge. Ready, Stale, Ready calls realtimeReady() again on the return; a repeated
        // Ready does not.
        const RealtimeStatus before = std::exchange(parts.lineStatus, status);
        if (status == RealtimeStatus::Ready && before != RealtimeStatus::Ready)
            parts.sync.realtimeReady();
        // Runs survive a stale line but not a lost one, since the events that would end them may
        // not arrive.
        if (status != RealtimeStatus::Ready && status != RealtimeStatus::Stale)
            parts.runs.clearAll();
    }));
    connect(&p.s.network, &NetworkWatch::cameOnline, this, [this] { parts_->sync.networkRecovered(); });
    // Leaving the foreground clears the runs, in step with onActivity(), which ignores events
    // while the window is inactive.
    connect(&p.s.activity, &AppActivity::activeChanged, this, [this](bool active) {
        parts_->sync.setActive(active);
        if (!active)
            parts_->runs.clearAll();
    });
    connect(&p.s.router, &Router::changed, this, [this] {
        if (parts_->s.router.current() == u"/"_s)
            parts_->sync.returnedToRoot();
    });
    connect(&p.auth, &AuthStore::changed, this, [this] { parts_->followAuth(); });
    // The connections above report changes only, so the present window state and account are
    // applied by hand once. The window state goes first, so the sync knows it when the account
    // arrives. If auth is still loading, the connection to AuthStore brings the account later.
    p.sync.setActive(p.s.activity.isActive());
    p.followAuth();
}

CompanionStore &CompanionFeature::store() const { return parts_->store; }
CompanionNotifications &CompanionFeature::notifications() const { return parts_->notifications; }
AgentTypingStore &CompanionFeature::typing() const { return parts_->typing; }
AgentActivityRuns &CompanionFeature::activityRuns() const { return parts_->runs; }

bool CompanionFeature::entryVisible() const {
    return parts_->store.summary().has_value();
}

QString CompanionFeature::entryPreview() const {
    const auto &summary = parts_->store.summary();
    if (!summary || !summary->lastMessagePreview)
        return {};
    // The row has one line, so simplified() folds line breaks and repeated spaces: "a\n  b"
    // becomes "a b". The isolation keeps right-to-left text from reordering what surrounds it.
    return isolateBidi(summary->lastMessagePreview->simplified());
}

QString CompanionFeature::entryTime() const {
    const auto &summary = parts_->store.summary();
    if (!summary || !summary->lastMessageAt)
        return {};
    const double at = parseServerTimestampMs(*summary->lastMessageAt);
    // A timestamp that cannot be parsed gives a non-finite number, which must not reach the
    // integer cast below; the row then shows no time.
    if (!std::isfinite(at))
        return {};
    MessageTimeFormatter times(parts_->s.clock.wallMs(), parts_->s.locale.language());
    return times.format(qint64(at));
}

bool CompanionFeature::entryMuted() const {
    const auto &summary = parts_->store.summary();
    return summary && summary->notificationLevel == u"NONE"_s;
}

int CompanionFeature::unreadCount() const {
    // The store counts in 64 bits and QML reads an int, so the value is capped: 3000000000 becomes
    // 2147483647 instead of wrapping to a negative number.
    return int(std::min<qint64>(parts_->store.unreadCount(), std::numeric_limits<int>::max()));
}

// Zero is tested before muting, so a muted chat with nothing unread has no dot. Five unread give
// "count", or "dot" when muted.
QString CompanionFeature::entryBadgeKind() const {
    if (unreadCount() == 0)
        return u"none"_s;
    return entryMuted() ? u"dot"_s : u"count"_s;
}

QString CompanionFeature::entryBadgeText() const {
    return entryBadgeKind() == u"count"_s ? unreadBadgeLabel(unreadCount()) : QString();
}

void CompanionFeature::open() {
    if (!parts_->store.summary())
        return;
    // Pushing only from another route avoids a duplicate entry in the history. The refresh below
    // runs in both cases.
    if (parts_->s.router.current() != u"/chat/big-octopus"_s)
        parts_->s.router.push(u"/chat/big-octopus"_s);
    [[maybe_unused]] auto refresh = parts_->store.refresh();
}

// The view works on the feature's shared store, so several screens show the same state. Its
// own-name label is translated once, at this call, and focus reports come back to
// Parts::reportFocus().
CompanionChatView *CompanionFeature::openChat(QObject *screen) {
    Parts &p = *parts_;
    return ownedByScreen(new CompanionChatView({.store = &p.store,
                                                .activity = &p.s.activity,
                                                .clock = &p.s.clock,
                                                .locale = &p.s.locale,
                                                .router = &p.s.router,
                                                .ownName = p.s.locale.text(u"companion.you"_s),
                                                .reportFocus =
                                                    [this](const QObject *view, const QString &id, bool focused) {
                                                        parts_->reportFocus(view, id, focused);
                                                    }},
                                               screen),
                         screen);
}

CompanionSettingsView *CompanionFeature::openSettings(QObject *screen) {
    Parts &p = *parts_;
    return ownedByScreen(
        new CompanionSettingsView({.store = &p.store, .alerts = &p.s.alerts, .toasts = &p.s.toasts, .locale = &p.s.locale},
                                  screen),
        screen);
}

AgentIndicatorView *CompanionFeature::openIndicator(QObject *screen, const QString &conversationId,
                                                    const QString &agentName) {
    Parts &p = *parts_;
    auto *view = ownedByScreen(new AgentIndicatorView({.typing = &p.typing,
                                                       .runs = &p.runs,
                                                       .interpret = &p.interpret,
                                                       .participants = &p.inbox.im().participants,
                                                       .locale = &p.s.locale},
                                                      conversationId, agentName, screen),
                               screen);
    // Registering the view here is what lets onOutbox() and onActivity() find it by conversation.
    p.indicators.append(view);
    return view;
}

AgentPersonaView *CompanionFeature::openPersonas(QObject *screen, const QString &conversationId) {
    Parts &p = *parts_;
    // Stays at its defaults when no island matches, and the view is still created, so the screen
    // gets an object either way.
    AgentPersonaView::Island island;
    if (const GroupSummary *g = islandOf(p.inbox.groups(), conversationId)) {
        // The fields are copied because the view outlives this lookup. The conversation id is the
        // group's, even when the caller passed the private chat's, and choosing needs both the
        // read and the write capability.
        island = {.spaceNo = g->spaceNo,
                  .conversationId = g->conversationId,
                  .canChoose = allows(*g, u"agent_persona") && allows(*g, u"agent_persona.write"),
                  .personaCode = g->agentPersonaCode};
    }
    // The view keeps the callback, so it is guarded by a QPointer rather than holding the feature
    // directly.
    QPointer<CompanionFeature> self(this);
    return ownedByScreen(
        new AgentPersonaView({.api = p.agentApi.get(),
                              .toasts = &p.s.toasts,
                              .locale = &p.s.locale,
                              .newIdempotencyKey = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); },
                              .syncLatest =
                                  [self] {
                                      if (self)
                                          [[maybe_unused]] auto sync = self->parts_->inbox.list().syncLatest();
                                  }},
                             island, screen),
        screen);
}

void CompanionFeature::openPrivateChat(const QString &conversationId, bool fromSettings) {
    const GroupSummary *island = islandOf(parts_->inbox.groups(), conversationId);
    if (!island)
        return;
    if (!allows(*island, u"direct_ai")) {
        parts_->s.toasts.show(parts_->s.locale.text(u"island.unsupported"_s), u"error"_s);
        return;
    }
    // Cross-region islands always ask for it: the id known here may be another region's.
    const std::optional<QString> known =
        (island->directAi && !island->remote) ? std::optional(island->directAi->conversationId) : std::nullopt;
    // The lambda captures nothing and takes its state as parameters, because the temporary closure
    // is gone after this statement while the parameters live on in the coroutine's frame. For the
    // same reason the space number is copied and the island pointer is not passed.
    [[maybe_unused]] auto task = [](QPointer<CompanionFeature> feature, QString spaceNo, std::optional<QString> id,
                                    bool unhide, AbortSignal signal) -> QCoro::Task<> {
        try {
            // A local island with private chat "c1" arrives with that id and skips the request; a
            // remote island, or one without a private chat, arrives empty and asks the server.
            if (!id) {
                auto create = feature->parts_->agentApi->createDirectAi(spaceNo, signal);
                id = co_await std::move(create);
                // The feature may be destroyed or the task aborted during any wait, so this check
                // is repeated after each co_await before feature is used.
                if (!feature || signal.aborted())
                    co_return;
            }
            // Un-hiding comes before navigation, so when it fails the user stays where they are
            // and gets the error toast.
            if (unhide) {
                auto shown = feature->parts_->inbox.im().hiding.unhideConversation(*id, signal);
                co_await std::move(shown);
                if (!feature || signal.aborted())
                    co_return;
            }
            feature->parts_->s.router.push(u"/chat/dm/"_s + encodePathComponent(*id));
            [[maybe_unused]] auto sync = feature->parts_->inbox.list().syncLatest();
        } catch (...) {
            // A failure that arrives after shutdown is dropped, as there is no toast host left to
            // reach through the feature.
            if (!feature || signal.aborted())
                co_return;
            feature->parts_->s.toasts.show(feature->parts_->s.locale.text(u"companion.privateChatFailed"_s),
                                           u"error"_s);
        }
    }(this, island->spaceNo, known, fromSettings, parts_->lifetime.signal());
}

QString CompanionFeature::agentNameOf(const QString &conversationId) const {
    const GroupSummary *island = islandOf(parts_->inbox.groups(), conversationId);
    if (!island)
        return {};
    // A name of spaces alone is trimmed to nothing and so counts as missing, which selects the
    // stock name.
    const QString name = island->agentName.value_or(QString()).trimmed();
    return name.isEmpty() ? parts_->s.locale.text(u"companion.agentFallbackName"_s) : name;
}

QString CompanionFeature::replyModeOf(const QString &conversationId) const {
    const GroupSummary *island = islandOf(parts_->inbox.groups(), conversationId);
    // islandOf() also matches the private chat's id, so comparing with the group's own id is what
    // keeps the switch out of that chat.
    if (!island || island->conversationId != conversationId || !allows(*island, u"agent_reply_mode"))
        return {};
    // A mode still being saved wins over the list's value, so the switch does not jump back.
    // Anything other than mention-only, a missing mode included, reads as free.
    const QString mode = parts_->shownModes.value(island->conversationId, island->agentReplyMode.value_or(QString()));
    return mode == kReplyModeMentionOnly ? kReplyModeMentionOnly.toString() : kReplyModeFree.toString();
}

void CompanionFeature::toggleReplyMode(const QString &conversationId) {
    const GroupSummary *island = islandOf(parts_->inbox.groups(), conversationId);
    if (!island)
        return;
    // The group's id is the key of shownModes and the argument of replyModeChanged, so a call with
    // the private chat's id still updates the right entry.
    const QString group = island->conversationId;
    const QString agentName = island->agentName.value_or(parts_->s.locale.text(u"companion.agentFallbackName"_s));
    // The starting mode comes from replyModeOf(), so a toggle made while an earlier one is
    // settling starts from what the user sees, not from the older list value.
    const ReplyModeIsland target{.spaceNo = island->spaceNo,
                                 .replyMode = replyModeOf(group),
                                 .crossRegion = island->remote,
                                 .canWrite = allows(*island, u"agent_reply_mode")
                                             && allows(*island, u"agent_reply_mode.write")};
    QPointer<CompanionFeature> self(this);
    AgentReplyModeDeps deps{
        .api = parts_->agentApi.get(),
        .show = [self, group](const QString &, const QString &mode) {
            if (!self)
                return;
            // The override is stored before the signal, because listeners answer it by calling
            // replyModeOf().
            self->parts_->shownModes.insert(group, mode);
            emit self->replyModeChanged(group);
        },
        .newIdempotencyKey = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); },
        .syncLatest = [self, group] {
            if (!self)
                return;
            // The override is removed only after the list has synced; removing it sooner would
            // briefly show the old mode. With FREE in the list and MENTION_ONLY shown, the
            // override holds until the sync is done, and then the list's own value is used.
            [[maybe_unused]] auto task = [](QPointer<CompanionFeature> feature, QString id) -> QCoro::Task<> {
                auto syncing = feature->parts_->inbox.list().syncLatest();
                co_await std::move(syncing);
                if (feature) {
                    feature->parts_->shownModes.remove(id);
                    emit feature->replyModeChanged(id);
                }
            }(self, group);
        }};
    [[maybe_unused]] auto task = [](QPointer<CompanionFeature> feature, AgentReplyModeDeps deps, ReplyModeIsland island,
                                    QString name, AbortSignal signal) -> QCoro::Task<> {
        auto toggling = toggleAgentReplyMode(std::move(deps), island, signal);
        const ReplyModeOutcome outcome = co_await std::move(toggling);
        // Only the toast is skipped here; the show and syncLatest callbacks do their own check on
        // the feature.
        if (!feature || signal.aborted())
            co_return;
        const LocaleStore &locale = feature->parts_->s.locale;
        ToastHost &toasts = feature->parts_->s.toasts;
        switch (outcome) {
        case ReplyModeOutcome::Quiet:
            // The name is isolated so that one written right to left does not disturb the sentence
            // around it.
            toasts.show(locale.text(u"companion.replyQuiet"_s).replace(u"{name}"_s, isolateBidi(name)));
            break;
        case ReplyModeOutcome::Free:
            toasts.show(locale.text(u"companion.replyFree"_s).replace(u"{name}"_s, isolateBidi(name)));
            break;
        case ReplyModeOutcome::Failed:
            toasts.show(locale.text(u"companion.replyFailed"_s), u"error"_s);
            break;
        case ReplyModeOutcome::Refused:
            toasts.show(locale.text(u"island.unsupported"_s), u"error"_s);
            break;
        }
    }(self, std::move(deps), target, agentName, parts_->lifetime.signal());
}

} // namespace plix::app
