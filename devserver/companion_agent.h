#pragma once

#include "devserver/messages.h"

#include <QtCore/QJsonObject>
#include <QtCore/QObject>

#include <functional>
#include <memory>
#include <vector>

namespace plix {
class Timer;
}

namespace plix::devserver {

class CompanionConversation;
struct ServiceContext;

// A scripted agent that answers each user message after a settable delay:
// in the companion conversation, and in island conversations (the private
// AI chat, and the group unless the island is in quiet mode and the agent is
// not mentioned). In islands it announces the reply first, runs an activity
// run while it "works", and then answers or skips.
class CompanionAgent final : public QObject {
    Q_OBJECT
public:
    struct Script {
        qint64 delayMs = 1'200;
        bool skip = false;           // never answer: say the reply was skipped
        bool activity = true;        // push activity runs in islands
        bool brokenActivity = false; // runs that break the rules (a start at 2, an unknown update)
    };

    CompanionAgent(ServiceContext &context, CompanionConversation &companion, QObject *parent = nullptr);
    ~CompanionAgent() override;

    Script &script() { return script_; }
    // The user wrote to the companion.
    void heardCompanion(const QString &userNo);

private:
    void heardIsland(const Messages::Posted &posted);
    void after(qint64 ms, std::function<void()> step);
    void pushActivity(const QStringList &users, const QString &conversationId, const QString &runId, qint64 sequence,
                      const QString &kind, const QString &text);

    ServiceContext &context_;
    CompanionConversation &companion_;
    Script script_;
    std::vector<std::unique_ptr<Timer>> timers_;
    qint64 runs_ = 0;
};

} // namespace plix::devserver
