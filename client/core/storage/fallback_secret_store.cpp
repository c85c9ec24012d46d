#include "core/storage/fallback_secret_store.h"

#include "core/storage/storage_log.h"

#include <atomic>

namespace plix {

namespace {

std::atomic_bool warned = false;

} // namespace

bool FallbackSecretStore::hasWarned() {
    return warned;
}

void FallbackSecretStore::State::fallBack(const SecretServiceUnavailableError &error) {
    fallback = true;
    warnOnce(error);
}

void FallbackSecretStore::State::warnOnce(const StorageError &error) {
    if (!warned.exchange(true))
        qCWarning(lcStorage).noquote() << "The secret service is unavailable (" << error.message()
                                       << "); keeping tokens in a private file instead";
}

FallbackSecretStore::FallbackSecretStore(std::shared_ptr<SecretStore> keychain, std::shared_ptr<SecretStore> file)
    // Braced: clang before 16 (clang-tidy's) cannot make_shared an aggregate.
    : state_(new State{std::move(keychain), std::move(file)}) {}

// Each operation runs on the shared state's queue, which the queued work
// keeps alive, so it ends normally even when the store is destroyed first.

QCoro::Task<std::optional<QString>> FallbackSecretStore::read(QString service, QString name) {
    return state_->queue.enqueue([state = state_, service, name] { return readIn(state, service, name); });
}

QCoro::Task<> FallbackSecretStore::write(QString service, QString name, QString secret) {
    return state_->queue.enqueue(
        [state = state_, service, name, secret] { return writeIn(state, service, name, secret); });
}

QCoro::Task<> FallbackSecretStore::remove(QString service, QString name) {
    return state_->queue.enqueue([state = state_, service, name] { return removeIn(state, service, name); });
}

QCoro::Task<std::optional<QString>> FallbackSecretStore::readIn(std::shared_ptr<State> state, QString service,
                                                                 QString name) {
    if (auto secret = co_await state->file->read(service, name))
        co_return secret;
    if (state->fallback)
        co_return std::nullopt;
    // Just the unavailable error switches stores; other failures, such as a refusal, reach the
    // caller and leave `fallback` unset.
    try {
        co_return co_await state->keychain->read(service, name);
    } catch (const SecretServiceUnavailableError &error) {
        state->fallBack(error);
    }
    co_return std::nullopt; // the file, checked above, is all there is
}

QCoro::Task<> FallbackSecretStore::writeIn(std::shared_ptr<State> state, QString service, QString name,
                                           QString secret) {
    if (!state->fallback) {
        try {
            co_await state->keychain->write(service, name, secret);
            co_await state->file->remove(service, name);
            co_return;
        } catch (const SecretServiceUnavailableError &error) {
            state->fallBack(error);
        } catch (const StorageError &error) {
            // Locked or refusing: unavailable for this write only. Signing in
            // must not fail for it, and the file's copy wins on reading.
            state->warnOnce(error);
        }
    }
    co_await state->file->write(service, name, secret);
}

QCoro::Task<> FallbackSecretStore::removeIn(std::shared_ptr<State> state, QString service, QString name) {
    // The file's copy goes first because reads prefer it; a keychain failure afterwards cannot
    // bring it back.
    co_await state->file->remove(service, name);
    if (state->fallback)
        co_return;
    try {
        co_await state->keychain->remove(service, name);
    } catch (const SecretServiceUnavailableError &error) {
        state->fallBack(error);
    }
}

} // namespace plix
