#pragma once

// The read-only window around one message: 40 each side, then older and newer
// pages of 40 from its edges. Records merge over what the live cache knows of
// each message, so unsends and deletions seen there apply here too; a change of
// the conversation's generation ends the view.

#include "core/async/lifetime.h"
#include "core/messages/message_cache.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

namespace plix {

class ConversationStore;
class TimelineService;

class ChatHistory final : public QObject {
    Q_OBJECT
public:
    static constexpr int kWindow = 40;

    enum class Status { Loading, Ready, Failed, Gone };

    ChatHistory(QString conversationId, qint64 seq, TimelineService &service, ConversationStore &store,
                QObject *parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> loadOlder();
    QCoro::Task<> loadNewer();

    Status status() const { return status_; }
    const MessageList &messages() const { return cache_.messages; }
    bool targetMissing() const { return targetMissing_; }
    bool hasMoreBefore() const { return hasMoreBefore_; }
    bool hasMoreAfter() const { return hasMoreAfter_; }
    qint64 seq() const { return seq_; }

signals:
    void changed();

private:
    void merge(QList<ImMessage> records);
    QCoro::Task<> page(bool older);

    QString conversationId_;
    qint64 seq_;
    TimelineService &service_;
    ConversationStore &store_;
    MessageCache cache_;
    quint64 generation_;
    Status status_ = Status::Loading;
    bool targetMissing_ = false;
    bool hasMoreBefore_ = false;
    bool hasMoreAfter_ = false;
    bool paging_[2] = {false, false};
    Lifetime lifetime_;
};

} // namespace plix
