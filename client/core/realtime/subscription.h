#pragma once

#include <functional>
#include <utility>

namespace plix {

// A registration that ends when unsubscribe() is called or the object is
// destroyed, whichever comes first. The owner's cancel function must be safe
// to call after the owner is gone (it captures a QPointer, not `this`).
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription &&other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
    Subscription &operator=(Subscription &&other) noexcept {
        if (this != &other) {
            unsubscribe();
            cancel_ = std::exchange(other.cancel_, {});
        }
        return *this;
    }
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription() { unsubscribe(); }

    void unsubscribe() {
        if (auto cancel = std::exchange(cancel_, {}))
            cancel();
    }
    bool isActive() const { return bool(cancel_); }

private:
    std::function<void()> cancel_;
};

} // namespace plix
