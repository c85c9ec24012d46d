#pragma once

#include "core/inbox/group_summary.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonValue>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace plix {

class ConversationCachePort;
class ImMessagesApi;

// Pulling the first page of closed conversations once the list is ready.
struct PrefetchConfig {
    bool enabled = false;
    int maxConversations = 50;
    int pageSize = 15;
    int topUpBelow = 30;
    bool operator==(const PrefetchConfig &) const = default;
};

// The launch setting `imPrefetchConfig`: `enabledV2` and the three numbers
// (taken when finite and at least 1, floored); anything else keeps defaults.
PrefetchConfig readPrefetchConfig(const QJsonValue &value);

// Decided once per signed-in user: only from fresh launch settings or ones
// that carry a boolean `enabledV2`; until then the defaults apply.
class PrefetchConfigLatch {
public:
    PrefetchConfig current(const QString &userNo, bool launchSettingsFresh, const QJsonValue &imPrefetchConfig);

private:
    QString userNo_;
    std::optional<PrefetchConfig> frozen_;
};

// Every group and private AI conversation, newest `lastMessageAt` first (ties
// keep list order), without duplicates or ones already cached or open, at
// most `max`.
QStringList prefetchTargets(const QList<GroupSummary> &groups, const ConversationCachePort &cache, int max);

// Pulls the targets through batch-pull in chunks of 100 and seeds the cache
// (and the participants not yet known) from each OK result whose cache
// generation did not move. Stops at the first failed request or when the
// user changed. `api` and `cache` must outlive the call.
QCoro::Task<> prefetchConversations(ImMessagesApi &api, ConversationCachePort &cache, QList<GroupSummary> groups,
                                    PrefetchConfig config, std::function<QString()> currentUserNo);

} // namespace plix
