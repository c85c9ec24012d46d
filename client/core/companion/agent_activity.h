#pragma once

// Structured activity runs the service pushes while an agent works
// ("AGENT_ACTIVITY_UPDATED"): a run starts at sequence 1 with a new id, updates
// raise its sequence, an end clears it, and it expires 90 s after its last
// accepted event.

#include <QtCore/QHash>
#include <QtCore/QJsonValue>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

namespace plix {

class Clock;
class Timer;

enum class AgentActivityKind { Start, Update, End };

struct AgentActivityEvent {
    QString conversationId;
    QString runId;
    qint64 sequence = 0;
    AgentActivityKind kind = AgentActivityKind::Start;
    std::optional<QString> activity;
    std::optional<QString> text;
    QString fallbackText;
};

// Throws ValidationError for data that does not fit the event.
AgentActivityEvent readAgentActivityEvent(const QJsonValue &data);

struct AgentActivityRun {
    QString runId;
    qint64 sequence = 0;
    QString activity;
    QString text;
    qint64 expiresAt = 0; // monotonic ms
};

class AgentActivityRuns final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kRunTtlMs = 90'000;
    static constexpr int kSeenRunIds = 256;

    explicit AgentActivityRuns(Clock &clock, QObject *parent = nullptr);
    ~AgentActivityRuns() override;

    // Applies an event; false when ignored. A start says so through
    // `startedRun` so that the legacy typing indicator steps aside.
    bool apply(const AgentActivityEvent &event);
    std::optional<AgentActivityRun> run(const QString &conversationId) const;
    void clear(const QString &conversationId);
    // The line left ready and stale, the connection ended, or the
    // application left the foreground.
    void clearAll();

signals:
    void changed(const QString &conversationId);
    void startedRun(const QString &conversationId);

private:
    struct State {
        std::optional<AgentActivityRun> run;
        QStringList seen; // oldest first, at most kSeenRunIds
        std::unique_ptr<Timer> expiry;
    };
    State &state(const QString &conversationId);
    void remember(State &s, const QString &runId);
    void setRun(const QString &conversationId, State &s, const AgentActivityEvent &event);

    Clock &clock_;
    QHash<QString, std::shared_ptr<State>> states_;
};

} // namespace plix
