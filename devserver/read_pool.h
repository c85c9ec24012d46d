#pragma once

#include "devserver/http_request.h"

#include <QtCore/QObject>

#include <functional>
#include <memory>
#include <vector>

QT_BEGIN_NAMESPACE
class QSemaphore;
QT_END_NAMESPACE

namespace plix::devserver {

class Database;
class ReadWorker;

// Worker threads that answer read routes, each with its own read-only
// connection, each job inside one read transaction so that it sees one
// snapshot. Jobs are handed out and their answers taken back on the thread
// that owns the pool (the event loop), so nothing else needs a lock.
class ReadPool : public QObject {
    Q_OBJECT
public:
    // Runs on a worker; `db` is null when the worker's connection or the
    // transaction could not be opened.
    using Job = std::function<HttpResponse(Database *db)>;
    // Runs on the owner's thread with the job's answer.
    using Done = std::function<void(const HttpResponse &)>;

    ReadPool(const QString &databasePath, int workers, QObject *parent = nullptr);
    // Lets held jobs go, then stops and joins the workers; answers still on
    // their way are dropped.
    ~ReadPool() override;

    // `hold`: the job waits on its worker, transaction open, once it has its
    // answer, until releaseHeld() (a test switch that makes a slow read).
    void run(Job job, Done done, bool hold = false);

    // Jobs waiting on their worker now.
    int heldCount() const { return held_; }
    // Lets every held job go, and those on their way to being held.
    void releaseHeld();

private:
    ReadWorker &leastBusy();

    std::vector<std::unique_ptr<ReadWorker>> workers_;
    std::vector<std::shared_ptr<QSemaphore>> gates_;
    int held_ = 0;
};

} // namespace plix::devserver
