#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>

#include <memory>
#include <optional>

namespace plix {

class Clock;
class Timer;

enum class InterpretKind { Qian, Tarot };
enum class InterpretStatus { Pending, Failed };

struct InterpretRequest {
    InterpretKind kind = InterpretKind::Qian;
    QString drawId;
    QString spaceNo;
};

struct InterpretState {
    InterpretRequest request;
    InterpretStatus status = InterpretStatus::Pending;
    qint64 sinceSeq = 0;
    qint64 startedAt = 0; // monotonic ms
};

// A divination reading the agent was asked for: pending until the agent's
// next reply that is not a card, failed after 90 s or when the agent skips
// the card query. A failed one keeps its request for the retry.
class InterpretPendingStore final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kTimeoutMs = 90'000;

    explicit InterpretPendingStore(Clock &clock, QObject *parent = nullptr);
    ~InterpretPendingStore() override;

    std::optional<InterpretState> state(const QString &conversationId) const;
    void begin(const QString &conversationId, InterpretRequest request, qint64 highestSeq);
    // An agent reply arrived at `seq`; `card`: it is a card (the draw itself).
    void agentReply(const QString &conversationId, qint64 seq, bool card);
    void fail(const QString &conversationId);
    void clear(const QString &conversationId);
    void clearAll();

signals:
    void changed(const QString &conversationId);

private:
    struct Entry {
        InterpretState state;
        std::unique_ptr<Timer> timeout;
    };

    Clock &clock_;
    QHash<QString, std::shared_ptr<Entry>> entries_;
};

} // namespace plix
