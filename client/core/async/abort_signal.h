#pragma once

#include <QtCore/QtGlobal>

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace plix {

namespace detail {
struct AbortState;
}

// Keeps one abort callback registered; destroying or resetting it removes the
// callback. Move-only.
class AbortSubscription {
public:
    AbortSubscription() = default;
    AbortSubscription(AbortSubscription &&other) noexcept;
    AbortSubscription &operator=(AbortSubscription &&other) noexcept;
    AbortSubscription(const AbortSubscription &) = delete;
    AbortSubscription &operator=(const AbortSubscription &) = delete;
    ~AbortSubscription();

    void reset();
    bool isActive() const;

private:
    friend class AbortSignal;
    AbortSubscription(std::weak_ptr<detail::AbortState> state, quint64 id);

    std::weak_ptr<detail::AbortState> state_;
    quint64 id_ = 0;
};

// The read side of an AbortController; cheap to copy, all copies share one
// state. A default-constructed signal never aborts.
class AbortSignal {
public:
    AbortSignal() = default;

    // A signal that is aborted from the start, with `reason` (AbortError when
    // null).
    static AbortSignal alreadyAborted(std::exception_ptr reason = {});

    bool aborted() const;
    // The abort reason, or null while not aborted.
    std::exception_ptr reason() const;
    // Rethrows the reason when aborted.
    void throwIfAborted() const;

    // Calls `callback` synchronously from abort(), in subscription order, while
    // the subscription is kept. On an already aborted signal nothing is ever
    // called: check aborted() first. Callbacks must not throw.
    [[nodiscard]] AbortSubscription subscribe(std::function<void()> callback) const;
    // As subscribe(), for as long as `context` lives.
    void onAbort(QObject *context, std::function<void()> callback) const;

private:
    friend class AbortController;
    friend AbortSignal anySignal(const std::vector<AbortSignal> &sources);
    explicit AbortSignal(std::shared_ptr<detail::AbortState> state);

    std::shared_ptr<detail::AbortState> state_;
};

class AbortController {
public:
    AbortController();

    AbortSignal signal() const;
    bool aborted() const;

    // Aborts once with `reason` (AbortError when null) and runs the callbacks;
    // false when already aborted.
    bool abort(std::exception_ptr reason = {});
    template<std::derived_from<std::exception> E>
    bool abort(E reason) {
        return abort(std::make_exception_ptr(std::move(reason)));
    }

private:
    std::shared_ptr<detail::AbortState> state_;
};

// A signal that aborts as soon as any of `sources` does, with its reason. It
// holds no reference to itself in the sources: once every copy is gone, its
// callbacks leave the sources too.
AbortSignal anySignal(const std::vector<AbortSignal> &sources);

template<typename... Sources>
    requires(std::same_as<Sources, AbortSignal> && ...)
AbortSignal anySignal(const Sources &...sources) {
    return anySignal(std::vector<AbortSignal>{sources...});
}

} // namespace plix
