#include "devserver/read_pool.h"

#include "core/errors/error.h"
#include "devserver/database.h"
#include "devserver/log.h"

#include <QtCore/QSemaphore>
#include <QtCore/QThread>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace plix::devserver {

// One thread with its own connection, opened and closed on that thread as
// QtSql requires. Tasks are posted to its inbox and run in its event loop.
class ReadWorker final : public QThread {
public:
    explicit ReadWorker(QString path) : path_(std::move(path)) {
        inbox_.moveToThread(this);
        start();
    }
    ~ReadWorker() override {
        quit();
        wait();
    }

    void post(std::function<void(Database *)> task) {
        QMetaObject::invokeMethod(&inbox_, [this, task = std::move(task)] { task(db_.get()); },
                                  Qt::QueuedConnection);
    }

    int busy = 0; // jobs handed out and not answered; the owner's thread only

protected:
    void run() override {
        try {
            db_ = std::make_unique<Database>(path_, Database::Role::Reader);
        } catch (const StorageError &error) {
            log::info(u"a read worker has no connection: "_s + error.message());
        }
        exec();
        db_.reset();
    }

private:
    QString path_;
    QObject inbox_;
    std::unique_ptr<Database> db_; // this thread only
};

ReadPool::ReadPool(const QString &databasePath, int workers, QObject *parent) : QObject(parent) {
    for (int i = 0; i < std::max(workers, 1); ++i)
        workers_.push_back(std::make_unique<ReadWorker>(databasePath));
}

ReadPool::~ReadPool() {
    releaseHeld();
    workers_.clear();
}

ReadWorker &ReadPool::leastBusy() {
    return **std::min_element(workers_.begin(), workers_.end(),
                              [](const auto &a, const auto &b) { return a->busy < b->busy; });
}

void ReadPool::run(Job job, Done done, bool hold) {
    ReadWorker &worker = leastBusy();
    ++worker.busy;
    std::shared_ptr<QSemaphore> gate;
    if (hold) {
        gate = std::make_shared<QSemaphore>();
        gates_.push_back(gate);
    }
    // The pool outlives its workers (its destructor joins them), and answers
    // posted to it after that are dropped with it.
    ReadPool *owner = this;
    worker.post([owner, worker = &worker, job = std::move(job), done = std::move(done), gate](Database *db) {
        HttpResponse response;
        {
            std::optional<Transaction> snapshot;
            try {
                if (db)
                    snapshot.emplace(*db);
            } catch (const StorageError &error) {
                log::info(u"a read transaction did not open: "_s + error.message());
            }
            response = job(snapshot ? db : nullptr);
            if (gate) {
                QMetaObject::invokeMethod(owner, [owner] { ++owner->held_; }, Qt::QueuedConnection);
                gate->acquire();
            }
        } // a read has nothing to keep: the transaction rolls back
        QMetaObject::invokeMethod(
            owner,
            [owner, worker, done, response, held = bool(gate)] {
                --worker->busy;
                if (held)
                    --owner->held_;
                done(response);
            },
            Qt::QueuedConnection);
    });
}

void ReadPool::releaseHeld() {
    for (const auto &gate : gates_)
        gate->release();
    gates_.clear();
}

} // namespace plix::devserver
