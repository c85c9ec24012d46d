#pragma once

// Keyword search in one conversation: a keyword change waits 300 ms, only the
// latest search's answer is used, further pages follow the answer's cursor,
// and an island capability refusal stops searching.

#include "core/async/debouncer.h"
#include "core/async/lifetime.h"
#include "core/messages/message_record.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

namespace plix {

class Clock;
class TimelineService;

class ChatSearch final : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;
    static constexpr qint64 kDebounceMs = 300;

    enum class Status { Idle, Searching, Ready, Failed, Stopped };

    ChatSearch(QString conversationId, TimelineService &service, Clock &clock, QObject *parent = nullptr);
    ~ChatSearch() override;

    void setKeyword(const QString &keyword);
    QCoro::Task<> loadMore();

    Status status() const { return status_; }
    const QString &keyword() const { return keyword_; }
    // Newest first.
    const QList<ImMessage> &results() const { return results_; }
    bool hasMore() const { return cursor_.has_value(); }
    bool loadingMore() const { return loadingMore_; }
    // "<code> · <message>" of a service refusal, else empty.
    const QString &errorDetail() const { return errorDetail_; }

signals:
    void changed();

private:
    QCoro::Task<> run(quint64 run, std::optional<qint64> beforeSeq);
    void fail(std::exception_ptr error);

    QString conversationId_;
    TimelineService &service_;
    QString keyword_;
    QList<ImMessage> results_;
    std::optional<qint64> cursor_;
    Status status_ = Status::Idle;
    QString errorDetail_;
    quint64 run_ = 0;
    bool loadingMore_ = false;
    Debouncer debounce_;
    Lifetime lifetime_;
};

} // namespace plix
