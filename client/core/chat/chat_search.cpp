/*
 * Runs each search under a number, so that the answer of a replaced search falls away. setKeyword
 * raises run_ and arms the debouncer, whose callback starts run() without a cursor; loadMore calls
 * run() with the current number and cursor_ to append a page. An answer that still counts sets
 * results_ and cursor_ and emits changed(), while an error goes through fail(), which picks
 * between Failed and Stopped.
 */
#include "core/chat/chat_search.h"

#include "core/chat/timeline_service.h"
#include "core/env/api_response.h"
#include "core/text/trim.h"

using namespace Qt::StringLiterals;

namespace plix {

namespace {
constexpr double kCapabilityRefused = 43101;
}

ChatSearch::ChatSearch(QString conversationId, TimelineService &service, Clock &clock, QObject *parent)
    : QObject(parent), conversationId_(std::move(conversationId)), service_(service),
      debounce_(clock, kDebounceMs, [this] { run(++run_, std::nullopt); }) {}

ChatSearch::~ChatSearch() { debounce_.cancel(); }

void ChatSearch::setKeyword(const QString &keyword) {
    if (status_ == Status::Stopped || keyword == keyword_)
        return;
    keyword_ = keyword;
    // Raised at once, not when the debounce fires, so an answer still under way for the former
    // keyword is dropped during the wait too.
    ++run_;
    if (trim(keyword).isEmpty()) {
        debounce_.cancel();
        results_.clear();
        cursor_.reset();
        status_ = Status::Idle;
        emit changed();
        return;
    }
    debounce_.call();
}

QCoro::Task<> ChatSearch::loadMore() {
    if (!cursor_ || loadingMore_ || status_ != Status::Ready)
        co_return;
    auto page = run(run_, cursor_);
    co_await std::move(page);
}

QCoro::Task<> ChatSearch::run(quint64 run, std::optional<qint64> beforeSeq) {
    const AbortSignal signal = lifetime_.signal();
    const bool more = beforeSeq.has_value();
    if (more)
        loadingMore_ = true;
    else
        status_ = Status::Searching;
    emit changed();
    try {
        auto call = service_.search(conversationId_, trim(keyword_), beforeSeq, kPageSize, signal);
        ImMessagePageAnswer page = co_await std::move(call);
        if (signal.aborted() || run != run_)
            co_return;
        if (more)
            results_ += page.items;
        else
            results_ = page.items;
        cursor_.reset();
        bool ok = false;
        // ok stays false when the cursor is absent or not a number, so such a page ends paging
        // even if it claims more.
        const qint64 next = page.nextCursor ? page.nextCursor->toLongLong(&ok) : 0;
        if (page.hasMore.value_or(false) && ok)
            cursor_ = next;
        status_ = Status::Ready;
        errorDetail_.clear();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (signal.aborted() || run != run_)
            co_return;
        fail(error);
    }
    loadingMore_ = false;
    emit changed();
}

void ChatSearch::fail(std::exception_ptr error) {
    status_ = Status::Failed;
    errorDetail_.clear();
    try {
        std::rethrow_exception(error);
    } catch (const ApiResponseError &e) {
        // Stopped makes later setKeyword and loadMore calls return at once; other codes leave
        // Failed, from which a new keyword searches again.
        if (e.code() == kCapabilityRefused)
            status_ = Status::Stopped;
        errorDetail_ = QString::number(qint64(e.code())) + u" · "_s + e.message();
    } catch (...) {
    }
}

} // namespace plix
