/*
 * Turns a typed query into a flat list of results by plain substring matching. One coroutine
 * obtains the islands over HTTP and gives back the caller's own list when that ends in an `Error`.
 * The search itself is synchronous, does no I/O and keeps no results between calls, so the caller
 * passes it the islands together with the waiting groups. Results follow the order of the input
 * lists; there is no ranking.
 */
#include "core/inbox/conversation_search.h"

#include "core/errors/error.h"
#include "core/http/http_client.h"
#include "core/schema/parse.h"
#include "core/session/space_cards.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// The parts are joined with spaces, so one term may match the title and another a member name, in
// any order. Only the text is lowered here, so terms must arrive in lower case. With no terms this
// is true.
bool matchesAll(const QStringList &parts, const QStringList &terms) {
    const QString text = parts.join(u' ').toLower();
    return std::all_of(terms.begin(), terms.end(), [&](const QString &term) { return text.contains(term); });
}

QStringList memberNames(const GroupSummary &island) {
    QStringList names;
    for (const auto &member : island.members) {
        if (member.displayName && !member.displayName->isEmpty())
            names.append(*member.displayName);
    }
    return names;
}

} // namespace

QCoro::Task<QList<GroupSummary>> loadSearchCandidates(HttpClient &http, QList<GroupSummary> fallback) {
    RequestOptions options;
    options.query = {{u"avatarScope"_s, u"global"_s},
                     {u"includeArchived"_s, u"true"_s},
                     {u"includeHiddenDirectAi"_s, u"true"_s}};
    try {
        auto call = http.get(u"/api/spaces"_s, std::move(options));
        const QJsonValue data = co_await std::move(call);
        QList<GroupSummary> islands;
        // Cards that give no summary are skipped. An answer with no usable cards returns an empty
        // list, not `fallback`.
        for (const QJsonObject &card : schema::parse(data, readSpaceCards, "data")) {
            if (auto summary = projectGroupSummary(card))
                islands.append(std::move(*summary));
        }
        co_return islands;
    } catch (const Error &) {
        co_return fallback;
    }
}

QList<ConversationSearchResult> searchConversations(const QList<GroupSummary> &islands,
                                                    const QList<WaitingGroupCandidate> &waiting,
                                                    const QString &query) {
    static const QRegularExpression blanks(u"\\s+"_s);
    // Skipping empty parts turns "  Foo   bar " into "foo" and "bar", and a blank query into no
    // terms at all, which would otherwise match everything.
    const QStringList terms = query.trimmed().toLower().split(blanks, Qt::SkipEmptyParts);
    QList<ConversationSearchResult> results;
    if (terms.isEmpty())
        return results;
    for (const GroupSummary &island : islands) {
        const QStringList names = memberNames(island);
        QStringList text{island.displayName};
        if (island.collaborationGroup)
            text.append(island.collaborationGroup->value(u"theme"_s).toString());
        text.append(names);
        if (!matchesAll(text, terms))
            continue;
        const bool archived = island.isArchived();
        ConversationSearchResult result{.kind = archived ? SearchResultKind::Archive : SearchResultKind::Group,
                                        .title = island.displayName,
                                        .subtitle = names.join(u"、"_s),
                                        .conversationId = island.conversationId,
                                        .spaceNo = island.spaceNo,
                                        .route = archived ? u"archive/"_s + island.spaceNo
                                                          : u"/chat/group/"_s + island.conversationId};
        results.append(result);
        // The list holds its own copy of the group result, so the same object can be changed and
        // added again. Title, subtitle and spaceNo stay the island's: the private chat is found
        // through the island's text.
        if (!archived && island.directAi) {
            result.kind = SearchResultKind::Dm;
            result.conversationId = island.directAi->conversationId;
            result.route = u"/chat/dm/"_s + island.directAi->conversationId;
            results.append(result);
        }
    }
    for (const WaitingGroupCandidate &group : waiting) {
        if (!matchesAll(QStringList{group.title, group.theme} + group.memberNicknames, terms))
            continue;
        results.append({.kind = SearchResultKind::Waiting,
                        .title = group.title,
                        .subtitle = group.theme,
                        .groupNo = group.groupNo,
                        .route = u"groups/create"_s});
    }
    return results;
}

} // namespace plix
