#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

namespace plix {

namespace detail {
struct ScopeState {
    QString key;
    quint64 generation = 0;
};
} // namespace detail

// A scope captured by ScopeGuard::capture(). Work that can outlive an account
// or environment switch re-checks its token after every co_await and drops its
// result once the scope moved on. A default token is never current.
class ScopeToken {
public:
    ScopeToken() = default;

    // True while the guard lives and has not been reset since the capture.
    bool isCurrent() const;
    // Throws ScopeChangedError when not current.
    void check() const;

    const QString &key() const { return key_; }
    quint64 generation() const { return generation_; }

private:
    friend class ScopeGuard;
    ScopeToken(std::weak_ptr<const detail::ScopeState> state, QString key, quint64 generation);

    std::weak_ptr<const detail::ScopeState> state_;
    QString key_;
    quint64 generation_ = 0;
};

// Holds the current scope (for instance "origin|userNo") and a generation that
// every reset bumps, even to the same key: a sign-out and sign-in of the same
// user still drops what was in flight before.
class ScopeGuard : public QObject {
    Q_OBJECT
public:
    explicit ScopeGuard(QString key = {}, QObject *parent = nullptr);
    ~ScopeGuard() override;

    const QString &key() const { return state_->key; }
    quint64 generation() const { return state_->generation; }

    ScopeToken capture() const;
    void reset(QString newKey);

signals:
    void scopeChanged(const QString &key, quint64 generation);

private:
    std::shared_ptr<detail::ScopeState> state_;
};

} // namespace plix
