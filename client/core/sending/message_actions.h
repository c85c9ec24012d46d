#pragma once

#include "core/async/lifetime.h"
#include "core/messages/message_record.h"

#include <QCoro/QCoroTask>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <functional>

namespace plix {

class ImMessageActionsApi;
class RecalledDrafts;
class SendContextSource;

enum class RecallResult { Ok, Handled, Expired, Rejected, Network };

// The conversation cache as the destructive actions need it. Every hook may be
// unset where a front end has no timeline.
struct MessageActionsDeps {
    ImMessageActionsApi *api = nullptr;
    SendContextSource *context = nullptr;
    RecalledDrafts *drafts = nullptr;
    // The island's recall capability.
    std::function<bool(const QString &conversationId)> recallAllowed;
    std::function<void(const QString &localeKey)> toast;
    std::function<void()> refreshIslands;
    std::function<void(const QString &conversationId, const ImMessage &record)> merge;
    std::function<void(const QString &conversationId, const QStringList &ids, bool hidden)> setHidden;
    std::function<void(const QString &conversationId, const QStringList &ids)> remove;
    std::function<void(const QString &conversationId)> reload;
    // Bumped whenever the conversation's cache is reset.
    std::function<quint64(const QString &conversationId)> cacheGeneration;
};

// Unsend and delete for me, with in-flight sets so that repeated taps send
// one request. The dependencies must outlive it.
class MessageActions {
public:
    explicit MessageActions(MessageActionsDeps deps) : deps_(std::move(deps)) {}
    // The timeline attaches its cache once it exists: only the cache hooks
    // (merge, setHidden, remove, reload, cacheGeneration) of `cache` are taken.
    void setCacheHooks(const MessageActionsDeps &cache);

    QCoro::Task<RecallResult> recall(ImMessage message);
    // True when the service deleted them (or hid them at once and then did).
    QCoro::Task<bool> deleteForMe(QString conversationId, QStringList messageIds, bool waitForServer = false);
    // Messages whose unsend the island refused for now (code 43103).
    const QSet<QString> &failedRecalls() const { return failedRecalls_; }

private:
    MessageActionsDeps deps_;
    QSet<QString> recalling_;
    QSet<QString> deleting_;
    QSet<QString> failedRecalls_;
    Lifetime lifetime_;
};

} // namespace plix
