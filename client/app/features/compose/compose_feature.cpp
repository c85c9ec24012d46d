/*
 * Builds the sending parts as one bundle and connects them to the inbox list, the realtime line,
 * the network watch and the auth store. The stack's sender is given the island gate as its send
 * check, and accepted records come back through a callback that tells the realtime manager first
 * and the registered handler second. Construction wires the inbox list and the center; mount()
 * starts following the account and the events that flush or resend. From then on followAuth()
 * moves drafts and sender over when the signed-in user differs from the one last followed.
 */
#include "app/features/compose/compose_feature.h"

#include "app/features/attachments/attachments_feature.h"
#include "app/features/compose/compose_center.h"
#include "app/features/inbox/inbox_feature.h"
#include "app/features/session/auth_store.h"
#include "app/i18n/locale_store.h"
#include "app/overlays/toast_host.h"
#include "app/root/app_services.h"
#include "app/root/window_activity.h"
#include "core/http/network_watch.h"
#include "core/inbox/group_list_store.h"
#include "core/inbox/inbox_list_model.h"
#include "core/islands/island_capability_gate.h"
#include "core/realtime/realtime_manager.h"
#include "core/realtime/realtime_status.h"
#include "core/sending/chat_drafts.h"
#include "core/sending/mentions.h"
#include "core/sending/message_actions.h"
#include "core/sending/recalled_drafts.h"
#include "core/sending/send_context.h"
#include "core/sending/send_stack.h"
#include "core/sending/sticker_send.h"
#include "core/session/session_http_stack.h"

#include <QtCore/QSysInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix::app {
namespace {

// Translates the inbox's group list into the facts the island gate works on. Without a list in the
// store, `islands` keeps its default while the error flag and ownership are still filled in.
IslandListSnapshot islandSnapshot(const GroupListStore &groups) {
    IslandListSnapshot snapshot;
    snapshot.failed = groups.error();
    snapshot.ownership = groups.ownership();
    if (const auto &list = groups.groups()) {
        QList<IslandFacts> facts;
        for (const GroupSummary &group : *list) {
            IslandFacts f;
            f.spaceNo = group.spaceNo;
            f.conversationId = group.conversationId;
            f.directAiConversationId = group.directAi ? group.directAi->conversationId : QString();
            // A group that names no capabilities keeps the default set, but its version is still
            // copied.
            if (group.capabilities)
                f.capabilities = IslandCapabilitySet::fromNames(*group.capabilities);
            f.capabilitiesVersion = group.capabilitiesVersion;
            f.reachable = group.reachable;
            f.remote = group.remote;
            f.collaborationGroup = group.collaborationGroup.has_value();
            facts << f;
        }
        snapshot.islands = facts;
    }
    return snapshot;
}

} // namespace

// Members are built in this order and depend on it: the stack's callbacks use the gate, the
// actions take the stack's API and the recalled drafts, and the center takes references to nearly
// all of them. Moving one above something it is built from would hand out a reference to an
// unbuilt object.
struct ComposeFeature::Parts {
    AppServices &services;
    AuthStore &auth;
    std::function<void(const QString &, const QList<ImMessage> &)> accepted;
    IslandCapabilityGate gate;
    SendStack stack;
    RecalledDrafts recalled;
    MessageActions actions;
    ChatDrafts drafts;
    MessageStickerSender stickers;
    ComposeCenter center;
    Subscription lineStatus;
    // The user followAuth() last switched to; empty while nobody is signed in.
    QString followedUser;
    bool mounted = false;

    // Empty for every status but Authed, so Loading looks like signed out here; a caller that must
    // tell them apart has to check the status itself.
    static QString signedIn(const AuthStore &auth) {
        return auth.status() == AuthStore::Status::Authed ? auth.userNo() : QString();
    }

    Parts(AppServices &s, AuthStore &a, InboxFeature &inbox, AttachmentsFeature &attachments)
        : services(s), auth(a),
          gate([&groups = inbox.groups()] { return islandSnapshot(groups); },
               [&s](const QString &key) { s.toasts.show(s.locale.text(key), u"error"_s); }),
          stack({.http = &s.session.http(),
                 .storage = &s.storage,
                 .clock = &s.clock,
                 .activity = &s.activity,
                 .userNo = [&a] { return signedIn(a); },
                 .platformVersion = QSysInfo::productVersion(),
                 .sender = {.market = s.market,
                            .allowed = [this](const QString &conversationId, const IslandSendContent &content) {
                                return gate.requireIslandSend(conversationId, content);
                            },
                            .toast = [&s](const QString &key) { s.toasts.show(s.locale.text(key), u"error"_s); },
                            .accepted =
                                [this](const QString &conversationId, const QList<ImMessage> &records) {
                                    services.realtime.notifySendSucceeded();
                                    // Read at the time of the call, so a handler set after
                                    // construction still gets the records; with none set, only the
                                    // realtime manager hears of the send.
                                    if (accepted)
                                        accepted(conversationId, records);
                                },
                            .refreshIslands =
                                [&inbox] {
                                    // Nothing waits for this refresh; the result is named only to
                                    // drop it on purpose.
                                    [[maybe_unused]] auto refreshing = inbox.groups().refreshGroups();
                                },
                            .idleWindowMs = kOutboxIdleWindowMs,
                            .uploader = &attachments.mediaUploader(),
                            .keptMedia = &attachments.keptMedia()}}),
          recalled(s.clock, s.storage, [&a] { return signedIn(a); }),
          actions({.api = &stack.actions(),
                   .context = &stack.context(),
                   .drafts = &recalled,
                   .recallAllowed =
                       [this](const QString &conversationId) {
                           return gate.canUseIslandCapability(conversationId, IslandCapability::Recall);
                       },
                   .toast = [&s](const QString &key) { s.toasts.show(s.locale.text(key), u"error"_s); },
                   .refreshIslands = [&inbox] { [[maybe_unused]] auto refreshing = inbox.groups().refreshGroups(); },
                   .merge = {},
                   .setHidden = {},
                   .remove = {},
                   .reload = {},
                   .cacheGeneration = {}}),
          stickers(stack.sender()),
          center({stack.sender(), actions, drafts, recalled, stack.context(), s.clock, s.toasts, s.alerts, s.locale,
                  &attachments.preparer()}) {}
};

ComposeFeature::ComposeFeature(AppServices &services, AuthStore &auth, InboxFeature &inbox,
                               AttachmentsFeature &attachments)
    : parts_(std::make_unique<Parts>(services, auth, inbox, attachments)) {
    // The conversation list shows "[Draft]" and the draft instead of the last message.
    InboxListModel &list = inbox.listModel();
    // The list pulls the text through this reference when it needs it, and draftChanged below
    // tells it when to ask again. The source may be called only while this feature's parts exist.
    list.setDraftSource([&drafts = parts_->drafts](const QString &id) { return drafts.draft(id); });
    connect(&parts_->drafts, &ChatDrafts::draftChanged, &list, &InboxListModel::draftChanged);
    // Answers with the agent's name if the conversation's agent replies only when mentioned, else
    // with an empty string. A MENTION_ONLY group whose agentName is " Ana " gives "Ana"; one with
    // a blank or absent name gives kCompanionDefaultName, so an empty answer cannot be mistaken
    // for a nameless quiet agent.
    parts_->center.setQuietAgent([&groups = inbox.groups()](const QString &conversationId) {
        for (const GroupSummary &group : groups.groups().value_or(QList<GroupSummary>())) {
            if (group.conversationId != conversationId)
                continue;
            // The first group with this id decides; an absent reply mode counts as not quiet.
            if (group.agentReplyMode.value_or(QString()) != u"MENTION_ONLY")
                return QString();
            const QString name = group.agentName.value_or(QString()).trimmed();
            return name.isEmpty() ? kCompanionDefaultName : name;
        }
        return QString();
    });
    // Two separate questions: whether the gate grants Quote in the conversation, and whether the
    // conversation is in the island list at all. Until the list is there, the second answer is
    // false.
    parts_->center.setQuoteRules(
        [&gate = parts_->gate](const QString &conversationId) {
            return gate.canUseIslandCapability(conversationId, IslandCapability::Quote);
        },
        [&groups = inbox.groups()](const QString &conversationId) {
            // Kept in a local so that begin() and end() belong to the same list; two calls of
            // value_or() would give iterators into two different temporaries.
            const QList<GroupSummary> islands = groups.groups().value_or(QList<GroupSummary>());
            return std::any_of(islands.begin(), islands.end(),
                               [&](const GroupSummary &g) { return g.conversationId == conversationId; });
        });
}

// Defined here because the unique_ptr needs the complete Parts to delete it.
ComposeFeature::~ComposeFeature() = default;

// These references point into parts_ and are valid only as long as the feature.
MessageSender &ComposeFeature::sender() const { return parts_->stack.sender(); }
MessageActions &ComposeFeature::actions() const { return parts_->actions; }
RecalledDrafts &ComposeFeature::recalledDrafts() const { return parts_->recalled; }
ChatDrafts &ComposeFeature::drafts() const { return parts_->drafts; }
ComposeCenter &ComposeFeature::center() const { return parts_->center; }
StickerSender &ComposeFeature::stickerSender() const { return parts_->stickers; }

// Replaces the handler set before; there is one slot, not a list.
void ComposeFeature::onAccepted(std::function<void(const QString &, const QList<ImMessage> &)> handler) {
    parts_->accepted = std::move(handler);
}

void ComposeFeature::mount() {
    Parts &p = *parts_;
    // A second mount would connect everything again and double each flush and resend.
    if (p.mounted)
        return;
    p.mounted = true;
    connect(&p.auth, &AuthStore::changed, this, &ComposeFeature::followAuth);
    // Hidden or minimised, the user is not typing any more.
    connect(&p.services.activity, &AppActivity::activeChanged, this, [this](bool active) {
        if (!active)
            [[maybe_unused]] auto flushing = parts_->stack.sender().flushAll();
    });
    connect(&p.services.network, &NetworkWatch::cameOnline, this, [this] { parts_->stack.sender().resendWaiting(); });
    // Waiting messages get a new try both when the network returns and when the realtime line
    // reaches Ready. Other statuses do nothing here.
    p.lineStatus = p.services.realtime.subscribeStatus([this](RealtimeStatus status) {
        if (status == RealtimeStatus::Ready)
            parts_->stack.sender().resendWaiting();
    });
    // The account may have been signed in before the connection above existed, so the present
    // state is applied once by hand.
    followAuth();
}

// Runs on each auth change but acts only on a new user: "u1", Loading, "u1" does nothing, while
// "u1" then "u2" forgets u1's recalled drafts and loads u2's.
void ComposeFeature::followAuth() {
    Parts &p = *parts_;
    const QString user = Parts::signedIn(p.auth);
    // Loading must be skipped, since signedIn() is empty then and a passing reload would be taken
    // for a sign-out.
    if (p.auth.status() == AuthStore::Status::Loading || user == p.followedUser)
        return;
    // Has to come before followedUser is overwritten, which is the last record of the old user.
    if (!p.followedUser.isEmpty())
        p.recalled.forgetUser(p.followedUser);
    p.followedUser = user;
    p.drafts.userChanged();
    // Also runs on sign-out, so the sender does not stay on the old account.
    [[maybe_unused]] auto switching = p.stack.sender().setAccount(p.stack.currentAccount());
    if (!user.isEmpty())
        [[maybe_unused]] auto loading = p.recalled.load();
}

} // namespace plix::app
