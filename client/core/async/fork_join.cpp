#include "core/async/fork_join.h"

#include <QtCore/QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace plix {

namespace {

// Outlives the call: a helper the pool starts late finds no part left and
// touches nothing else.
struct Join {
    Join(qsizetype count, const std::function<void(qsizetype)> &part)
        : count(count), part(&part), errors(size_t(count)) {}

    // Takes parts until none is left; the thread that ends the last one wakes the caller.
    void work() {
        for (qsizetype index = next.fetch_add(1); index < count; index = next.fetch_add(1)) {
            try {
                (*part)(index);
            } catch (...) {
                errors[size_t(index)] = std::current_exception();
            }
            if (done.fetch_add(1) + 1 == count) {
                const std::lock_guard lock(mutex);
                finished.notify_all();
            }
        }
    }

    const qsizetype count;
    const std::function<void(qsizetype)> *part;
    std::vector<std::exception_ptr> errors;
    std::atomic<qsizetype> next{0};
    std::atomic<qsizetype> done{0};
    std::mutex mutex;
    std::condition_variable finished;
};

} // namespace

void forkJoin(QThreadPool *pool, qsizetype count, const std::function<void(qsizetype part)> &part) {
    if (count <= 0)
        return;
    const auto join = std::make_shared<Join>(count, part);
    if (pool) {
        const qsizetype helpers = std::min<qsizetype>(count - 1, pool->maxThreadCount());
        for (qsizetype i = 0; i < helpers; ++i)
            pool->start([join] { join->work(); });
    }
    join->work();
    {
        // Waits only for parts other threads have already taken.
        std::unique_lock lock(join->mutex);
        join->finished.wait(lock, [&] { return join->done.load() == count; });
    }
    for (const std::exception_ptr &error : join->errors) {
        if (error)
            std::rethrow_exception(error);
    }
}

qsizetype forkJoinParts(QThreadPool *pool, qsizetype size, qsizetype minPart) {
    if (!pool || minPart <= 0)
        return 1;
    const qsizetype byThreads = qsizetype(pool->maxThreadCount()) + 1;
    return std::clamp<qsizetype>(size / minPart, 1, byThreads);
}

} // namespace plix
