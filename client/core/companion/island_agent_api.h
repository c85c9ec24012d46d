/*
 * Declares the settings calls for a space's agent, the values they return and the readers that
 * build those values from JSON. Callers get an implementation from createIslandAgentApi and use it
 * through the abstract class, so they touch HTTP only by handing over a client. The readers are
 * free functions and need no client.
 */
#pragma once

#include "core/async/abort_signal.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace plix {

class HttpClient;

inline constexpr QStringView kReplyModeFree = u"FREE";
inline constexpr QStringView kReplyModeMentionOnly = u"MENTION_ONLY";

struct AgentPersonaOption {
    QString code;
    QString label;
    // Compares code and label, so the same code under a new label is unequal.
    bool operator==(const AgentPersonaOption &) const = default;
};

struct AgentPersonaList {
    AgentPersonaOption current;
    QList<AgentPersonaOption> options;
};

struct AgentPersonaUpdate {
    AgentPersonaOption current;
    bool changed = false;
};

AgentPersonaList readAgentPersonaList(const QJsonValue &data);
AgentPersonaUpdate readAgentPersonaUpdate(const QJsonValue &data);

// The island agent's settings, under /api/spaces/{spaceNo}.
class IslandAgentApi {
public:
    // Needed because callers destroy the implementation through a pointer to this class.
    virtual ~IslandAgentApi() = default;
    // The strings and the signal are taken by value, so a coroutine keeps its own copies while
    // suspended.
    virtual QCoro::Task<> updateReplyMode(QString spaceNo, QString replyMode, std::optional<QString> idempotencyKey,
                                          AbortSignal signal) = 0;
    virtual QCoro::Task<AgentPersonaList> listPersonas(QString spaceNo, AbortSignal signal) = 0;
    virtual QCoro::Task<AgentPersonaUpdate> updatePersona(QString spaceNo, QString conversationId, QString persona,
                                                          std::optional<QString> idempotencyKey,
                                                          AbortSignal signal) = 0;
    virtual QCoro::Task<> updateProfile(QString spaceNo, QString name, std::optional<QString> avatar,
                                        AbortSignal signal) = 0;
    // The island's private AI conversation, made when missing.
    virtual QCoro::Task<QString> createDirectAi(QString spaceNo, AbortSignal signal) = 0;
};

std::unique_ptr<IslandAgentApi> createIslandAgentApi(HttpClient &http);

} // namespace plix
