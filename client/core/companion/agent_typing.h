#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>

#include <memory>
#include <optional>

namespace plix {

class Clock;
class Timer;

enum class AgentPhase { None, Looking, Typing };

// The "is reading…" and "is typing…" indicators of island conversations:
// looking shortly after the user sends, typing once the service says the
// agent started a reply, cleared by the agent's next message or a skipped
// reply. `settledSeq` keeps a late start of an answered query from showing.
class AgentTypingStore final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kLookingDelayMs = 800;
    static constexpr qint64 kLookingTimeoutMs = 12'000;
    static constexpr qint64 kTypingTimeoutMs = 90'000;

    explicit AgentTypingStore(Clock &clock, QObject *parent = nullptr);
    ~AgentTypingStore() override;

    AgentPhase phase(const QString &conversationId) const;
    qint64 sinceSeq(const QString &conversationId) const;
    qint64 settledSeq(const QString &conversationId) const;

    // The user sent with `highestSeq` the highest sequence shown.
    void setLooking(const QString &conversationId, qint64 highestSeq);
    void markTyping(const QString &conversationId, qint64 querySeq);
    // Clears the indicator at `seq`; a sequence below the current start is old.
    void clearTyping(const QString &conversationId, qint64 seq);
    // The agent started replying to the query message at `querySeq`;
    // `answered`: an agent message newer than the query is already there.
    void replyStarted(const QString &conversationId, std::optional<qint64> querySeq, bool answered);
    // The agent chose not to answer; `querySeq` when the query is known.
    void replySkipped(const QString &conversationId, std::optional<qint64> querySeq, qint64 highestCachedSeq);
    // An agent message arrived at `seq`.
    void agentMessage(const QString &conversationId, qint64 seq);
    // Activity runs took over (or gave back) the legacy indicator.
    void setSuppressed(const QString &conversationId, bool suppressed);
    bool suppressed(const QString &conversationId) const;
    void clear(const QString &conversationId);
    void clearAll();

signals:
    void changed(const QString &conversationId);

private:
    struct State {
        AgentPhase phase = AgentPhase::None;
        qint64 sinceSeq = 0;
        qint64 startedAt = 0;
        qint64 settledSeq = 0;
        bool suppressed = false;
        std::unique_ptr<Timer> timer;
    };
    State &state(const QString &conversationId);
    void arm(const QString &conversationId, State &s, qint64 ms);
    void expire(const QString &conversationId);

    Clock &clock_;
    QHash<QString, std::shared_ptr<State>> states_;
};

} // namespace plix
