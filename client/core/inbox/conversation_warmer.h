#pragma once

#include "core/inbox/conversation_cache.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <functional>

namespace plix {

class ImMessagesApi;

// Pulls cached conversations that are not open forward to the service's
// newest messages, so that opening one shows them at once.
class ConversationWarmer final : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageLimit = 100;
    static constexpr int kMaxPages = 5;
    static constexpr qint64 kBackfill = 100;

    // `api` and `cache` must outlive the warmer. With `useBatchPull` true,
    // conversations are pulled together through batch-pull.
    ConversationWarmer(ImMessagesApi &api, ConversationCachePort &cache, std::function<bool()> useBatchPull = {},
                       QObject *parent = nullptr);

    void addToWarmSet(const QString &conversationId) { warmSet_.insert(conversationId); }
    const QSet<QString> &warmSet() const { return warmSet_; }
    // A change of account: the warm set goes, and a run in flight leaves
    // nothing behind for the next account.
    void reset();

    // One run of the "warm" route: the warm set (every cached conversation
    // when `full`), cleared except for the ids that failed. False when any
    // failed.
    QCoro::Task<bool> warm(bool full);

private:
    enum class Outcome { Done, Failed, Abandoned };
    QStringList candidates(const QStringList &ids) const;
    qint64 startSeq(const QString &conversationId) const;
    QCoro::Task<Outcome> pullOne(QString conversationId);
    QCoro::Task<QStringList> pullBatch(QStringList ids);
    // Applies one page; false when pulling must stop.
    bool applyPage(const QString &conversationId, const QList<ImMessage> &items, bool hasMore, int page);

    ImMessagesApi &api_;
    ConversationCachePort &cache_;
    std::function<bool()> useBatchPull_;
    QSet<QString> warmSet_;
    quint64 epoch_ = 0;
};

} // namespace plix
