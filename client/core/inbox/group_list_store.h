#pragma once

#include "core/async/deferred.h"
#include "core/http/read_freshness.h"
#include "core/inbox/group_summary.h"
#include "core/realtime/subscription.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

QT_BEGIN_NAMESPACE
class QThreadPool;
QT_END_NAMESPACE

namespace plix {

class HttpClient;
class KeyValueStore;

struct CapabilityChange {
    QString spaceNo;
    std::optional<qint64> previous;
    std::optional<qint64> current;
    bool operator==(const CapabilityChange &) const = default;
};

struct IslandCardsUpdate {
    QList<GroupSummary> groups;
    QList<CapabilityChange> changedCapabilities;
    // The answer's cards as the service sent them, in its order.
    QJsonArray cards;
};

// The user's islands as group summaries, loaded from /api/spaces. One load
// runs at a time; asking for a refresh while it runs makes it run once more.
// Results of a load that outlived an invalidation or a change of user are
// dropped. Also keeps which island owns each conversation (persisted per
// user), the capability snapshots and the newest notification settings.
class GroupListStore final : public QObject {
    Q_OBJECT
public:
    // With `readPool`, a large list is read in parts on it.
    GroupListStore(HttpClient &http, KeyValueStore &storage, std::function<QString()> currentUserNo,
                   std::function<bool()> includeArchived = {}, QThreadPool *readPool = nullptr,
                   QObject *parent = nullptr);
    ~GroupListStore() override;

    const std::optional<QList<GroupSummary>> &groups() const { return groups_; }
    int groupCount() const { return groupCount_; }
    bool fetched() const { return fetched_; }
    bool error() const { return error_; }
    // What the failed first load threw (null unless error()).
    const std::exception_ptr &failure() const { return failure_; }
    bool isLoading() const { return bool(flight_); }
    const QHash<QString, QString> &ownership() const { return ownership_; }
    QString ownerOf(const QString &conversationId) const { return ownership_.value(conversationId); }
    std::optional<ConversationNotificationSettings> notificationSettingsOf(const QString &conversationId) const;
    std::optional<qint64> notificationSnapshotVersion(const QString &conversationId) const;

    // The loaded list, the running load, or a new one.
    QCoro::Task<QList<GroupSummary>> ensureGroups();
    // Newer: a new load, or one more pass of the running one. Current: the
    // running load, or a new one that may take the account's current answer.
    QCoro::Task<QList<GroupSummary>> refreshGroups(ReadFreshness need = ReadFreshness::Newer);
    QCoro::Task<QList<GroupSummary>> retry() { return refreshGroups(); }
    // Waits for the running load, if any; never throws.
    QCoro::Task<> settled();
    void invalidate(bool clearOwnership = false);
    void registerConversation(const QString &conversationId, const QString &spaceNo);
    void forgetConversation(const QString &conversationId);
    void applyNotificationSettings(const QString &conversationId, const ConversationNotificationSettings &settings);
    // The conversation (group or private AI) was read here.
    void zeroUnread(const QString &conversationId);

    Subscription subscribeCardsUpdated(std::function<void(const IslandCardsUpdate &)> listener);

signals:
    void changed();

private:
    struct Flight;
    struct Listener;
    QCoro::Task<QList<GroupSummary>> startOrJoin(ReadFreshness need);
    static QCoro::Task<> drive(QPointer<GroupListStore> self, std::shared_ptr<Flight> flight);
    static QCoro::Task<QList<GroupSummary>> wait(std::shared_ptr<Flight> flight);
    QCoro::Task<QHash<QString, QString>> readOwnership(QString userNo);
    void applyLoad(QList<IslandListCard> cards, QList<GroupSummary> &summaries);
    void publish(const IslandCardsUpdate &update);

    HttpClient &http_;
    KeyValueStore &storage_;
    std::function<QString()> currentUserNo_;
    std::function<bool()> includeArchived_;
    QThreadPool *readPool_;

    std::optional<QList<GroupSummary>> groups_;
    int groupCount_ = 0;
    bool fetched_ = false;
    bool error_ = false;
    std::exception_ptr failure_;
    bool everLoaded_ = false;
    quint64 generation_ = 0;
    QHash<QString, QString> ownership_;
    QHash<QString, QJsonObject> capabilityCards_;
    QHash<QString, ConversationNotificationSettings> notificationSettings_;
    QHash<QString, qint64> notificationSnapshotVersions_;
    std::shared_ptr<Flight> flight_;
    std::vector<std::shared_ptr<Listener>> listeners_;
};

// "island-ownership:<userNo>".
QString islandOwnershipKey(const QString &userNo);

} // namespace plix
