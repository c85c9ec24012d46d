#include "core/storage/keychain_secret_store.h"

#include "core/async/deferred.h"
#include "core/async/timeout.h"

#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

struct JobOutcome {
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString secret;
};

// Starts `job` and waits for it within the time limit. The job deletes itself
// when it finishes, also after we stopped waiting, and a late outcome is
// dropped.
QCoro::Task<JobOutcome> finish(QKeychain::Job *job, Clock &clock, qint64 timeoutMs) {
    // QtKeychain's plain-text fallback stays off: where no service answers,
    // the caller decides where the secret goes.
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    Deferred<JobOutcome> outcome;
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome](QKeychain::Job *finished) mutable {
        const auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished);
        outcome.resolve(JobOutcome{finished->error(), finished->errorString(), read ? read->textData() : QString()});
    });
    job->start();
    // Named first: GCC 12 destroys a lambda passed by value to a coroutine
    // twice when the call sits inside the co_await expression.
    auto finished = withTimeout(clock, timeoutMs, [outcome](AbortSignal signal) { return outcome.wait(signal); });
    std::optional<JobOutcome> result;
    try {
        result = co_await std::move(finished);
    } catch (const TimeoutError &) {
        throw SecretServiceUnavailableError(u"The secret service did not answer within %1 ms"_s.arg(timeoutMs));
    }
    co_return std::move(*result);
}

// What no service looks like: none installed, none on the bus (QtKeychain
// reports D-Bus's "service unknown" as OtherError), or none for this desktop.
bool meansNoService(QKeychain::Error error) {
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented
        || error == QKeychain::OtherError;
}

void throwFailure(const JobOutcome &outcome, const QString &action) {
    const QString message = u"Cannot "_s + action + u" a secret: "_s + outcome.errorText;
    if (meansNoService(outcome.error))
        throw SecretServiceUnavailableError(message);
    throw StorageError(message);
}

} // namespace

KeychainSecretStore::KeychainSecretStore(Clock &clock, qint64 timeoutMs)
    // Braced: clang before 16 (clang-tidy's) cannot make_shared an aggregate.
    : state_(new State{clock, timeoutMs}) {}

// Each operation runs on the shared state's queue, which the queued work
// keeps alive, so it ends normally even when the store is destroyed first.

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString service, QString name) {
    return state_->queue.enqueue([state = state_, service, name] { return readIn(state, service, name); });
}

QCoro::Task<> KeychainSecretStore::write(QString service, QString name, QString secret) {
    return state_->queue.enqueue(
        [state = state_, service, name, secret] { return writeIn(state, service, name, secret); });
}

QCoro::Task<> KeychainSecretStore::remove(QString service, QString name) {
    return state_->queue.enqueue([state = state_, service, name] { return removeIn(state, service, name); });
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::readIn(std::shared_ptr<State> state, QString service,
                                                                 QString name) {
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setKey(name);
    const JobOutcome outcome = co_await finish(job, state->clock, state->timeoutMs);
    if (outcome.error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (outcome.error != QKeychain::NoError)
        throwFailure(outcome, u"read"_s);
    co_return outcome.secret;
}

QCoro::Task<> KeychainSecretStore::writeIn(std::shared_ptr<State> state, QString service, QString name,
                                           QString secret) {
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setKey(name);
    job->setTextData(secret);
    const JobOutcome outcome = co_await finish(job, state->clock, state->timeoutMs);
    if (outcome.error != QKeychain::NoError)
        throwFailure(outcome, u"store"_s);
}

QCoro::Task<> KeychainSecretStore::removeIn(std::shared_ptr<State> state, QString service, QString name) {
    auto *job = new QKeychain::DeletePasswordJob(service);
    job->setKey(name);
    const JobOutcome outcome = co_await finish(job, state->clock, state->timeoutMs);
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)
        throwFailure(outcome, u"remove"_s);
}

} // namespace plix
