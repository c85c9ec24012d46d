/*
 * Narrows a candidate list by the typed query and hands the matches to QML as maps. The
 * constructor starts from the groups already loaded and launches a coroutine that swaps in the
 * loaded list. That swap and setQuery both recompute results_ from candidates_ and query_, then
 * emit changed. open() indexes the same results_, so a row number from QML leads to the route
 * shown in that row.
 */
#include "app/features/search/conversation_search_view.h"

#include "app/nav/router.h"
#include "core/inbox/group_list_store.h"

using namespace Qt::StringLiterals;

namespace plix::app {

namespace {

QString kindName(SearchResultKind kind) {
    switch (kind) {
    case SearchResultKind::Group: return u"group"_s;
    case SearchResultKind::Archive: return u"archive"_s;
    case SearchResultKind::Dm: return u"dm"_s;
    case SearchResultKind::Waiting: return u"waiting"_s;
    }
    return {};
}

} // namespace

ConversationSearchView::ConversationSearchView(HttpClient &http, const GroupListStore &groups, Router &router,
                                               QObject *screen)
    : ScreenViewModel(screen), router_(router) {
    QList<GroupSummary> shown = groups.groups().value_or(QList<GroupSummary>{});
    candidates_ = shown;
    loadCandidates(http, std::move(shown));
}

QCoro::Task<> ConversationSearchView::loadCandidates(HttpClient &http, QList<GroupSummary> shown) {
    // Taken before the await, since the view may be gone on resuming; members are touched only
    // after the check.
    const AbortSignal alive = lifetime();
    QList<GroupSummary> loaded = co_await loadSearchCandidates(http, std::move(shown));
    if (alive.aborted())
        co_return;
    candidates_ = std::move(loaded);
    loading_ = false;
    // Uses query_ as it stands now, so text typed during the load counts.
    results_ = searchConversations(candidates_, {}, query_);
    emit changed();
}

void ConversationSearchView::setQuery(const QString &query) {
    if (query == query_)
        return;
    query_ = query;
    results_ = searchConversations(candidates_, {}, query_);
    emit changed();
}

QVariantList ConversationSearchView::results() const {
    QVariantList list;
    list.reserve(results_.size());
    for (const ConversationSearchResult &result : results_)
        list.append(QVariantMap{{u"title"_s, result.title},
                                {u"subtitle"_s, result.subtitle},
                                {u"kind"_s, kindName(result.kind)},
                                {u"route"_s, result.route}});
    return list;
}

void ConversationSearchView::open(int index) {
    if (index < 0 || index >= results_.size())
        return;
    const QString route = results_.at(index).route;
    // A route "a/b" becomes "/a/b"; one that already starts with a slash passes unchanged.
    router_.replace(route.startsWith(u'/') ? route : u'/' + route);
}

} // namespace plix::app
