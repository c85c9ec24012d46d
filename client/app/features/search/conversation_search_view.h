#pragma once

#include "app/nav/screen_view_model.h"
#include "core/inbox/conversation_search.h"

#include <QCoro/QCoroTask>
#include <QtCore/QVariantList>

namespace plix {
class GroupListStore;
class HttpClient;
}

namespace plix::app {

class Router;

// "/conversations/search": the islands and private AI chats matching what
// is typed, over a fresh island list with archived islands (the shown list
// while that loads or when it fails).
class ConversationSearchView : public ScreenViewModel {
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    // [{title, subtitle, kind ("group", "archive", "dm", "waiting"), route}]
    Q_PROPERTY(QVariantList results READ results NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)

public:
    ConversationSearchView(HttpClient &http, const GroupListStore &groups, Router &router, QObject *screen = nullptr);

    QString query() const { return query_; }
    void setQuery(const QString &query);
    QVariantList results() const;
    bool loading() const { return loading_; }

    // Opens the result at `index` (Enter or a click).
    Q_INVOKABLE void open(int index);

signals:
    void changed();

private:
    QCoro::Task<> loadCandidates(HttpClient &http, QList<GroupSummary> shown);

    Router &router_;
    QList<GroupSummary> candidates_;
    QList<ConversationSearchResult> results_;
    QString query_;
    bool loading_ = true;
};

} // namespace plix::app
