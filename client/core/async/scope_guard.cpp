/*
 * Detects that a scope has changed by comparing generation numbers. Tokens watch the guard's state
 * through a weak pointer, so they stop being current when the guard is reset or destroyed.
 */
#include "core/async/scope_guard.h"

#include "core/errors/error.h"

namespace plix {

ScopeToken::ScopeToken(std::weak_ptr<const detail::ScopeState> state, QString key, quint64 generation)
    : state_(std::move(state)), key_(std::move(key)), generation_(generation) {}

bool ScopeToken::isCurrent() const {
    const auto state = state_.lock();
    // The key is not compared: a token captured at generation 1 is stale once reset() makes it 2,
    // whatever the new key.
    return state && state->generation == generation_;
}

void ScopeToken::check() const {
    if (!isCurrent())
        throw ScopeChangedError();
}

ScopeGuard::ScopeGuard(QString key, QObject *parent)
    : QObject(parent), state_(std::make_shared<detail::ScopeState>(detail::ScopeState{std::move(key), 1})) {}

ScopeGuard::~ScopeGuard() = default;

ScopeToken ScopeGuard::capture() const {
    return ScopeToken(state_, state_->key, state_->generation);
}

void ScopeGuard::reset(QString newKey) {
    // Key and generation are both updated before the signal, so a slot that calls capture() gets a
    // token for the new scope.
    state_->key = std::move(newKey);
    ++state_->generation;
    emit scopeChanged(state_->key, state_->generation);
}

} // namespace plix
