#pragma once

// The view-model of one chat screen, made from the route's conversation id:
// the timeline of that conversation, its rows, and what the screen asks of
// it (older pages, jumps, back to the latest messages, retry). Reads are
// marked only while the screen is shown in an active window.

#include "app/nav/screen_view_model.h"
#include "core/chat/play_once_stickers.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

namespace plix {
class ChatTimeline;
struct ImMessage;
}

namespace plix::app {

class TimelineModel;

class ChatView final : public ScreenViewModel {
    Q_OBJECT
    Q_PROPERTY(QString conversationId READ conversationId CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QObject *model READ model CONSTANT)
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(bool hasMoreOlder READ hasMoreOlder NOTIFY changed)
    Q_PROPERTY(bool loadingOlder READ loadingOlder NOTIFY changed)
    Q_PROPERTY(bool detached READ detached NOTIFY changed)
    Q_PROPERTY(bool hasMoreNewer READ hasMoreNewer NOTIFY changed)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY changed)
    Q_PROPERTY(QString highlightedMessageId READ highlightedMessageId NOTIFY jumped)
    // "{count} new messages": shown from 10 unread on, until used.
    Q_PROPERTY(int unreadJumpCount READ unreadJumpCount NOTIFY changed)
public:
    struct Unread {
        qint64 count = 0;
        std::optional<qint64> newestSeq;
    };
    ChatView(QString conversationId, QString title, std::unique_ptr<ChatTimeline> timeline,
             std::unique_ptr<TimelineModel> model, std::function<bool()> windowActive,
             std::optional<Unread> unread = std::nullopt, QObject *screen = nullptr);
    ~ChatView() override;

    const QString &conversationId() const { return conversationId_; }
    const QString &title() const { return title_; }
    QObject *model() const;
    TimelineModel &timelineModel() const { return *model_; }
    ChatTimeline &timeline() const { return *timeline_; }
    QString phase() const;
    bool hasMoreOlder() const;
    bool loadingOlder() const;
    bool detached() const;
    bool hasMoreNewer() const;
    bool shown() const { return shown_; }
    void setShown(bool shown);
    const QString &highlightedMessageId() const { return highlighted_; }

    Q_INVOKABLE void loadOlder();
    Q_INVOKABLE void loadNewer();
    Q_INVOKABLE void returnToLatest();
    Q_INVOKABLE void retry();
    // Lands on the message with this sequence (or the nearest one) and
    // highlights it; `jumped` names the row.
    Q_INVOKABLE void jumpToSeq(qint64 seq);
    int unreadJumpCount() const;
    // Lands on the first unread message.
    Q_INVOKABLE void jumpToFirstUnread();
    // The window's activity changed.
    void windowActivityChanged();

    // Told the messages on screen (an empty list when the screen goes).
    void setOnScreenHook(std::function<void(const QStringList &messageIds)> hook) { onScreen_ = std::move(hook); }
    // The list shows rows `first` to `last` (either order, -1: none).
    Q_INVOKABLE void setRowsOnScreen(int first, int last);
    // What the message menu may offer for a shown message, beside what the
    // sending side decides (unsend): {canCopy, canReact, canDelete}.
    Q_INVOKABLE QVariantMap menuFlags(const QString &messageId) const;
    // Puts the message's text (its Markdown source) on the clipboard.
    Q_INVOKABLE bool copyMessage(const QString &messageId) const;
    // The user taps a ready picture that failed to show: its media is asked
    // for again while the retry budget lasts. {requested, exhausted}.
    Q_INVOKABLE QVariantMap retryMedia(const QString &messageId);

    // A record the service accepted from the user: a random sticker's
    // animation is to play once while this chat is open.
    void markPlayOnce(const ImMessage &record);
    // True once for such a sticker: its row plays the animation now.
    Q_INVOKABLE bool consumePlayOnce(const QString &messageId);

signals:
    void changed();
    void jumped(int row);

private:
    QCoro::Task<> runJump(qint64 seq);
    void updateReading();
    void placeUnreadDivider();

    QString conversationId_;
    QString title_;
    std::unique_ptr<ChatTimeline> timeline_;
    std::unique_ptr<TimelineModel> model_;
    std::function<bool()> windowActive_;
    bool shown_ = false;
    QString highlighted_;
    std::optional<Unread> unread_;
    std::optional<qint64> firstUnreadSeq_;
    bool unreadJumpUsed_ = false;
    std::function<void(const QStringList &)> onScreen_;
    QStringList onScreenIds_;
    PlayOnceStickers playOnce_;
};

} // namespace plix::app
