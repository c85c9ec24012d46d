/*
 * Builds the views of the chat screens (live chat, history, search) and links the open chats to
 * the rest of the application. Realtime events, window activity and language changes are passed to
 * each open chat view through a list of weak pointers, since the screens own the views. The
 * sending side and the views share one conversation store: accepted records are merged into it,
 * and its changes clear the sender's echoes. Cards, reactions and the pending source are read when
 * a model is made, so they have to be set before a screen opens.
 */
#include "app/features/chat/chat_feature.h"

#include "app/features/chat/chat_history_view.h"
#include "app/features/chat/chat_search_view.h"
#include "app/features/chat/chat_view.h"
#include "app/features/chat/timeline_model.h"
#include "app/features/cards/card_presenter.h"
#include "app/features/reactions/reactions_feature.h"
#include "app/features/compose/compose_center.h"
#include "app/features/compose/compose_feature.h"
#include "app/features/inbox/inbox_feature.h"
#include "app/features/reactions/reactions_feature.h"
#include "app/i18n/locale_store.h"
#include "app/nav/router.h"
#include "app/root/app_services.h"
#include "app/root/window_activity.h"
#include "core/chat/chat_history.h"
#include "core/chat/chat_search.h"
#include "core/chat/chat_timeline.h"
#include "core/chat/conversation_store.h"
#include "core/chat/media_retry_budget.h"
#include "core/chat/pending_messages.h"
#include "core/chat/store_reaction_host.h"
#include "core/chat/timeline_service.h"
#include "core/im/im_outbox_event.h"
#include "core/inbox/conversation_list_store.h"
#include "core/inbox/group_list_store.h"
#include "core/text/bidi_isolate.h"
#include "core/messages/time_labels.h"
#include "core/realtime/realtime_manager.h"
#include "core/sending/message_actions.h"
#include "core/sending/message_sender.h"
#include "core/time/clock.h"

#include <QtCore/QUrl>

using namespace Qt::StringLiterals;

namespace plix::app {

struct ChatFeature::Subscriptions {
    Subscription outbox;
    Subscription resync;
    Subscription retry;
};

namespace {

// translate and nowMs call back into locale and clock, which must outlive the model; the language
// is read once, here.
TimelineModel::Texts modelTexts(LocaleStore &locale, Clock &clock) {
    return {.translate = [&locale](QStringView key) { return locale.text(key.toString()); },
            .locale = locale.language(),
            .nowMs = [&clock] { return clock.wallMs(); }};
}

// Whether an island of the reloaded list still has the conversation.
QCoro::Task<bool> stillListed(QPointer<GroupListStore> groups, QString conversationId) {
    // With the store gone there is nothing to ask, and true keeps the conversation from being
    // taken for a removed one.
    if (!groups)
        co_return true;
    auto refresh = groups->refreshGroups();
    const QList<GroupSummary> islands = co_await std::move(refresh);
    // After the wait just the returned list is read, not groups. Either of an island's two ids
    // counts, and an empty list gives false.
    for (const GroupSummary &island : islands) {
        if (island.conversationId == conversationId
            || (island.directAi && island.directAi->conversationId == conversationId))
            co_return true;
    }
    co_return false;
}

// The island's name for its group, its agent's for the private chat.
QString titleOf(const ConversationListStore &list, const QString &conversationId) {
    // The first match wins. A private chat whose agent has no name takes the island's name, and an
    // unknown conversation gives an empty string.
    for (const InboxEntry &entry : list.entries()) {
        if (entry.group.conversationId == conversationId)
            return isolateBidi(entry.group.displayName);
        if (entry.group.directAi && entry.group.directAi->conversationId == conversationId)
            return isolateBidi(entry.group.agentName.value_or(entry.group.displayName));
    }
    return {};
}

} // namespace

ChatFeature::ChatFeature(AppServices &services, InboxFeature &inbox, ComposeFeature &compose,
                         ReactionsFeature &reactions)
    : services_(services), inbox_(inbox), service_(std::make_unique<ImTimelineService>(inbox.im())),
      reactionHost_(std::make_unique<StoreReactionHost>(inbox.cache())),
      mediaRetries_(std::make_unique<MediaRetryBudget>(services.clock)),
      subscriptions_(std::make_unique<Subscriptions>()) {
    RealtimeManager &realtime = services_.realtime;
    // One subscription serves all open views: the event is read once and then handed to each
    // timeline. One that cannot be read is dropped before a view sees it.
    subscriptions_->outbox = realtime.onEvent(u"im.outbox"_s, [this](const QJsonValue &data, const WsEnvelope &) {
        std::optional<ImOutboxEvent> event;
        try {
            event = readImOutboxEvent(data);
        } catch (...) {
            return;
        }
        forEachOpen([&](ChatView &view) { view.timeline().handleOutboxEvent(*event); });
    });
    subscriptions_->resync = realtime.subscribeResyncPass([this] {
        forEachOpen([](ChatView &view) { view.timeline().resync(); });
    });
    subscriptions_->retry = realtime.subscribeRetryNow([this] {
        forEachOpen([](ChatView &view) { view.timeline().retryNow(); });
    });
    connect(&services_.activity, &AppActivity::activeChanged, this, [this] {
        forEachOpen([](ChatView &view) { view.windowActivityChanged(); });
    });
    // Texts holds the language as read when it was built, so a changed language needs a new Texts
    // and not a mere redraw.
    connect(&services_.locale, &LocaleStore::textsChanged, this, [this] {
        forEachOpen([this](ChatView &view) {
            view.timelineModel().refreshTexts(modelTexts(services_.locale, services_.clock));
        });
    });
    attachSending(compose, reactions);
}

// Joins the sender, the composer and the message actions to the conversation store. The callbacks
// hold the store by reference, and it belongs to the inbox, so it must stay alive as long as they
// can run.
void ChatFeature::attachSending(ComposeFeature &compose, ReactionsFeature &reactions) {
    MessageSender &sender = compose.sender();
    ConversationStore &cache = store();
    setPendingSource(&sender);
    reactions.setStickerSender(&compose.stickerSender());
    // Accepted records join a conversation kept here, as a pushed one would;
    // one never loaded stays unloaded (its first open reads the service).
    compose.onAccepted([this, &cache](const QString &conversationId, const QList<ImMessage> &records) {
        // The user's own random stickers play once, before their rows show them.
        if (ChatView *view = openView(conversationId)) {
            // Done before the cached check, so it also happens for an open view whose conversation
            // the store does not hold.
            for (const ImMessage &record : records)
                view->markPlayOnce(record);
        }
        if (!cache.isCached(conversationId))
            return;
        for (const ImMessage &record : records)
            cache.mergeRecord(record);
    });
    // The service's copy of an unsent message arrived (synced, pushed or
    // accepted): its echo goes. Own sends are the newest records.
    connect(&cache, &ConversationStore::changed, &sender, [&cache, &sender](const QString &conversationId) {
        // The signal comes for any changed conversation, so those without echoes leave before a
        // record is copied.
        const ConversationStore::Entry *entry = cache.entry(conversationId);
        if (!entry || sender.pending(conversationId).isEmpty())
            return;
        static constexpr qsizetype kNewest = 100;
        const MessageList &window = entry->cache.messages;
        QList<ImMessage> newest;
        // With 250 records this copies 150 to 249. With 30 the start would be -70, which max()
        // lifts to 0; that works because qsizetype is signed.
        for (qsizetype i = std::max<qsizetype>(0, window.size() - kNewest); i < window.size(); ++i)
            newest << window.at(i);
        sender.recordsArrived(conversationId, newest);
    });
    ComposeCenter &center = compose.center();
    connect(&cache, &ConversationStore::changed, &center, &ComposeCenter::messagesChanged);
    center.setQuoteLookup([&cache](const QString &conversationId, const QString &messageId) {
        return cache.quoteOf(conversationId, messageId);
    });
    compose.center().setMessageLookup(
        [&cache](const QString &conversationId, const QString &messageId) -> std::optional<ImMessage> {
            const ConversationStore::Entry *entry = cache.entry(conversationId);
            const ImMessage *found = entry ? entry->cache.find(messageId) : nullptr;
            // Hands out a copy, because the pointer leads into the store's own entry, which later
            // merges may change.
            return found ? std::optional<ImMessage>(*found) : std::nullopt;
        });
    compose.center().setParticipants([&cache](const QString &conversationId) -> std::optional<ImParticipantList> {
        const ConversationStore::Participants *people = cache.participants(conversationId);
        // nullopt says the participants are not known, which an empty list would not.
        if (!people)
            return std::nullopt;
        return ImParticipantList{people->myParticipantId, people->items};
    });
    MessageActionsDeps hooks;
    // The id can be ignored, as the record carries its own conversation.
    hooks.merge = [&cache](const QString &, const ImMessage &record) { cache.mergeRecord(record); };
    hooks.setHidden = [&cache](const QString &conversationId, const QStringList &ids, bool hidden) {
        cache.setMessagesHidden(conversationId, ids, hidden);
    };
    hooks.remove = [&cache](const QString &conversationId, const QStringList &ids) {
        cache.removeMessages(conversationId, ids);
    };
    // An open chat reloads at once. Without one nothing is fetched here; the conversation is just
    // marked in the store.
    hooks.reload = [this](const QString &conversationId) {
        if (ChatView *view = openView(conversationId))
            view->timeline().reload();
        else
            store().markColdPull(conversationId);
    };
    hooks.cacheGeneration = [&cache](const QString &conversationId) { return cache.generation(conversationId); };
    compose.actions().setCacheHooks(hooks);
}

// Defined here because unique_ptr needs the full Subscriptions type to delete it.
ChatFeature::~ChatFeature() = default;

ConversationStore &ChatFeature::store() const { return inbox_.cache(); }

// Takes effect for models made after the call; an open view keeps the source it was built with.
void ChatFeature::setPendingSource(PendingMessagesSource *pending) { pending_ = pending; }

void ChatFeature::setCards(CardPresenter *cards) { cards_ = cards; }

void ChatFeature::setReactions(ReactionsFeature *reactions) {
    reactions_ = reactions;
    if (reactions_)
        reactions_->setReactionHost(reactionHost_.get());
}

// Builds the rows for both live and history windows. A live chat passes the pending source and no
// list function; history passes a function that gives its own records, and null for pending.
// Without a presenter or reactions, the matching decorations stay unset.
std::unique_ptr<TimelineModel> ChatFeature::makeModel(const QString &conversationId, PendingMessagesSource *pending,
                                                      std::function<const MessageList *()> source) {
    TimelineModel::Decorations decorations;
    if (cards_) {
        decorations.readCards = [cards = cards_](const QString &id, const QList<ImMessage> &records) {
            if (cards)
                cards->messagesRead(id, records);
        };
        decorations.card = [cards = cards_](const ImMessage &record) {
            return cards ? cards->treeFor(record) : QVariant();
        };
    }
    if (reactions_) {
        decorations.reactions = [reactions = reactions_](const QList<ImReaction> &list, const QString &me) {
            return reactions ? reactions->pills(list, me) : QVariantList();
        };
    }
    auto model = std::make_unique<TimelineModel>(conversationId, store(),
                                                 modelTexts(services_.locale, services_.clock), pending,
                                                 std::move(source), std::move(decorations));
    // The model is also the context object of the connections below, so Qt drops them when it is
    // destroyed and the lambda does not run on a dead model.
    TimelineModel *rows = model.get();
    if (cards_) {
        connect(cards_, &CardPresenter::treesChanged, rows,
                [rows, conversationId](const QString &id, const QStringList &messageIds) {
                    // The signal covers all conversations, so those of other models are left out
                    // here.
                    if (id == conversationId)
                        rows->refreshCards(messageIds);
                });
    }
    if (reactions_)
        connect(reactions_, &ReactionsFeature::reactionsChanged, rows, &TimelineModel::refreshReactions);
    return model;
}

// Runs f on each live view. Dead pointers are removed first, so even this const method writes
// views_. The loop then walks a copy, because f may open a view or come back here, and either can
// change views_. A view deleted by an earlier call is null in the copy and is skipped.
void ChatFeature::forEachOpen(const std::function<void(ChatView &)> &f) const {
    std::erase_if(views_, [](const QPointer<ChatView> &view) { return view.isNull(); });
    const auto views = views_;
    for (const QPointer<ChatView> &view : views) {
        if (view)
            f(*view);
    }
}

ChatView *ChatFeature::openView(const QString &conversationId) const {
    ChatView *found = nullptr;
    forEachOpen([&](ChatView &view) {
        if (view.conversationId() == conversationId)
            found = &view;
    });
    // If two screens show the same conversation, the view opened last is returned.
    return found;
}

ChatView *ChatFeature::openScreen(QObject *screen, const QString &conversationId) {
    // Asked again for the conversation it shows (its route re-read), the
    // screen keeps its view; for another one, the old view goes.
    for (ChatView *previous : screen->findChildren<ChatView *>(Qt::FindDirectChildrenOnly)) {
        if (previous->conversationId() == conversationId)
            return previous;
        // Deleting at once turns its pointer in views_ null, so no event reaches the old view
        // while the new one is built.
        delete previous;
    }
    RealtimeManager &realtime = services_.realtime;
    // The connection state is passed as functions, so the timeline sees the present value at each
    // call; the limit on sync attempts is read once, now.
    auto timeline = std::make_unique<ChatTimeline>(
        conversationId,
        ChatTimelineDeps{.store = &store(),
                         .service = service_.get(),
                         .clock = &services_.clock,
                         .canAttemptSync = [&realtime] { return realtime.canAttemptSync(); },
                         .realtimeReady = [&realtime] { return realtime.getStatus() == RealtimeStatus::Ready; },
                         .maxSyncAttempts = realtime.getSyncMaxAttempts(),
                         .stillListed =
                             [groups = QPointer(&inbox_.groups())](QString id) { return stillListed(groups, id); },
                         .clearNotifications = {},
                         .mediaRetries = mediaRetries_.get()});
    auto model = makeModel(conversationId, pending_.data());
    // Set only for a real count: a snapshot of 3 unread with newest seq 120 gives {3, 120}, one of
    // 0 leaves it empty.
    std::optional<ChatView::Unread> unread;
    if (const auto snapshot = inbox_.list().unreadSnapshot(conversationId); snapshot && snapshot->count > 0)
        unread = ChatView::Unread{snapshot->count, snapshot->newestSeq};
    auto *view = new ChatView(conversationId, titleOf(inbox_.list(), conversationId), std::move(timeline),
                              std::move(model), [activity = &services_.activity] { return activity->isActive(); },
                              unread);
    if (cards_) {
        view->setOnScreenHook([cards = cards_, conversationId](const QStringList &ids) {
            if (cards)
                cards->setVisible(conversationId, ids, u"chat"_s);
        });
    }
    views_.push_back(view);
    // A jump asked for by a search result waits here for its chat. The exchange clears it, so it
    // happens once; a view of another conversation leaves it waiting.
    if (jumpOnOpen_ && jumpOnOpen_->first == conversationId)
        view->jumpToSeq(std::exchange(jumpOnOpen_, std::nullopt)->second);
    // The reuse check above searches direct children, so the view has to become one of the
    // screen's to be found again.
    return ownedByScreen(view, screen);
}

// A double holds whole numbers exactly up to 2^53. The cast drops a fraction, so 41.9 becomes 41.
ChatHistoryView *ChatFeature::openHistory(QObject *screen, const QString &conversationId, double seq) {
    auto history = std::make_unique<ChatHistory>(conversationId, qint64(seq), *service_, store());
    // Taken before the move: the object stays where it is when the unique_ptr changes hands, so
    // the model can go on reading its messages. The history must live as long as the model does
    // so.
    ChatHistory *window = history.get();
    auto model = makeModel(conversationId, nullptr, [window] { return &window->messages(); });
    auto *view = new ChatHistoryView(std::move(history), std::move(model));
    return ownedByScreen(view, screen);
}

ChatSearchView *ChatFeature::openSearch(QObject *screen, const QString &conversationId) {
    auto search = std::make_unique<ChatSearch>(conversationId, *service_, services_.clock);
    ChatSearchView::Deps deps{
        .store = &store(),
        .formatTime =
            [this](qint64 ms) {
                // Made anew for each call, so the labels follow the present time and language.
                MessageTimeFormatter formatter(services_.clock.wallMs(), services_.locale.language());
                return formatter.format(ms);
            },
        .openResult =
            [this](const QString &id, qint64 seq) {
                // Back to the chat below, which lands on the message: the one
                // still shown, or the one its screen makes again.
                jumpOnOpen_ = {id, seq};
                // The request has to be stored before this call: a chat screen made again during
                // it goes through openScreen, which looks for the request.
                services_.router.back();
                // A chat already open takes the jump now, and the request is cleared so that a
                // later opening does not land on an old result. With none open, it stays for
                // openScreen.
                if (ChatView *chat = openView(id)) {
                    jumpOnOpen_.reset();
                    chat->jumpToSeq(seq);
                }
            },
    };
    auto *view = new ChatSearchView(conversationId, std::move(search), std::move(deps));
    return ownedByScreen(view, screen);
}

} // namespace plix::app
