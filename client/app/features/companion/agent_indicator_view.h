#pragma once

#include "app/nav/screen_view_model.h"
#include "core/companion/agent_conversation_watch.h"
#include "core/companion/interpret_pending.h"

#include <QCoro/QCoroTask>

namespace plix {
class AgentActivityRuns;
class AgentTypingStore;
class InterpretPendingStore;
class ImParticipantsApi;
}

namespace plix::app {

class LocaleStore;

// The strip an island chat shows above its composer while the agent works:
// "{name} is reading…", "{name} is typing…", or the text of the agent's
// current activity run, which wins over both; while a divination reading is
// pending, "{name} is reading your fortune…" (or cards), and once it failed
// the line that says so.
class AgentIndicatorView final : public ScreenViewModel {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)

public:
    struct Deps {
        AgentTypingStore *typing = nullptr;
        AgentActivityRuns *runs = nullptr;
        InterpretPendingStore *interpret = nullptr;
        ImParticipantsApi *participants = nullptr;
        LocaleStore *locale = nullptr;
    };
    AgentIndicatorView(Deps deps, QString conversationId, QString agentName, QObject *screen);

    const QString &conversationId() const { return watch_.conversationId(); }
    QString text() const;
    // "", "looking", "typing", "activity", "interpreting" or "interpretFailed".
    QString phase() const;
    bool shown() const { return !phase().isEmpty(); }
    // The screen is shown (activity runs count only then).
    bool visibleOnScreen() const { return visible_; }

    Q_INVOKABLE void setVisibleOnScreen(bool visible);
    // The highest sequence the screen shows.
    Q_INVOKABLE void setHighestSeq(double seq);
    // A reading of a draw was asked for: `kind` "qian" or "tarot".
    Q_INVOKABLE void beginReading(const QString &kind, const QString &drawId, const QString &spaceNo,
                                  double highestSeq);

    void handle(const ImOutboxEvent &event) { watch_.handle(event); }
    // The user asked for a reading of a draw.
    void beginInterpretation(InterpretRequest request, qint64 highestSeq);

signals:
    void changed();

private:
    QCoro::Task<> loadParticipants();

    Deps deps_;
    AgentConversationWatch watch_;
    QString agentName_;
    bool visible_ = false;
};

} // namespace plix::app
