#pragma once

#include "core/inbox/group_summary.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace plix {

class HttpClient;

enum class SearchResultKind { Group, Archive, Dm, Waiting };

struct ConversationSearchResult {
    SearchResultKind kind = SearchResultKind::Group;
    QString title;
    QString subtitle;
    QString conversationId; // empty for a waiting group
    QString spaceNo;
    QString groupNo; // waiting groups only
    // Where opening the result goes: "/chat/<kind>/<id>", "archive/<spaceNo>"
    // or "groups/create" (with groupNo).
    QString route;
    bool operator==(const ConversationSearchResult &) const = default;
};

// A collaboration group still waiting for someone to join: it has no chat.
struct WaitingGroupCandidate {
    QString groupNo;
    QString title;
    QString theme;
    QStringList memberNicknames;
};

// The islands to search: a fresh island list with archived islands and
// hidden private chats, or `fallback` (the list shown) when it fails.
QCoro::Task<QList<GroupSummary>> loadSearchCandidates(HttpClient &http, QList<GroupSummary> fallback);

// Every term of the trimmed, lower-cased query must occur in an item's text.
// Islands first (each followed by its private AI chat when not archived),
// then waiting groups. An empty query finds nothing.
QList<ConversationSearchResult> searchConversations(const QList<GroupSummary> &islands,
                                                    const QList<WaitingGroupCandidate> &waiting,
                                                    const QString &query);

} // namespace plix
