#pragma once

#include "app/root/feature.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace plix {
class ConversationStore;
class MediaRetryBudget;
class MessageList;
class PendingMessagesSource;
class StoreReactionHost;
class TimelineService;
}

namespace plix::app {

class ChatHistoryView;
class ChatSearchView;
class CardPresenter;
class ChatView;
class ComposeFeature;
class InboxFeature;
class ReactionsFeature;
class TimelineModel;
struct AppServices;

// The chat screens: each open conversation's timeline over the inbox's
// conversation store, fed by the realtime line (its "im.outbox" events,
// resyncs and retries), and the history and search screens.
class ChatFeature final : public QObject, public Feature {
    Q_OBJECT
public:
    // The sending side shows its unsent messages in the timeline and writes
    // what the service accepted, unsent or deleted into the store; the
    // sticker panel sends through it.
    ChatFeature(AppServices &services, InboxFeature &inbox, ComposeFeature &compose, ReactionsFeature &reactions);
    ~ChatFeature() override;

    // Unsent messages shown after the records; given by the sending side.
    void setPendingSource(PendingMessagesSource *pending);
    // The rows' cards: read from every record merged, drawn, kept fresh
    // while on screen. Set before any chat opens.
    void setCards(CardPresenter *cards);
    // The rows' reaction pills; reacting reads and writes this feature's cache.
    void setReactions(ReactionsFeature *reactions);
    ConversationStore &store() const;

    // A chat screen's view-model, owned by `screen`; one per screen: asked
    // again for the same conversation it is the same view, and a view of
    // another conversation (the same pane showing another chat) goes.
    Q_INVOKABLE plix::app::ChatView *openScreen(QObject *screen, const QString &conversationId);
    Q_INVOKABLE plix::app::ChatHistoryView *openHistory(QObject *screen, const QString &conversationId, double seq);
    Q_INVOKABLE plix::app::ChatSearchView *openSearch(QObject *screen, const QString &conversationId);
    // The open chat of `conversationId`, if any.
    ChatView *openView(const QString &conversationId) const;

private:
    void attachSending(ComposeFeature &compose, ReactionsFeature &reactions);
    void forEachOpen(const std::function<void(ChatView &)> &f) const;
    std::unique_ptr<TimelineModel> makeModel(const QString &conversationId, PendingMessagesSource *pending,
                                             std::function<const MessageList *()> source = {});

    AppServices &services_;
    InboxFeature &inbox_;
    std::unique_ptr<TimelineService> service_;
    QPointer<PendingMessagesSource> pending_;
    QPointer<CardPresenter> cards_;
    QPointer<ReactionsFeature> reactions_;
    std::unique_ptr<StoreReactionHost> reactionHost_;
    // Shared by every opening of a chat: its windows outlast a closed screen.
    std::unique_ptr<MediaRetryBudget> mediaRetries_;
    mutable std::vector<QPointer<ChatView>> views_;
    // A search result asked for, to land on once its chat is shown again.
    std::optional<std::pair<QString, qint64>> jumpOnOpen_;
    struct Subscriptions;
    std::unique_ptr<Subscriptions> subscriptions_;
};

} // namespace plix::app
