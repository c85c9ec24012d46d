#pragma once

#include <coroutine>
#include <memory>

namespace plix::detail {

// Resumes one suspended coroutine once, later, from the event loop. It lives
// inside an awaiter, that is inside the suspended frame: when the frame is
// destroyed first, the pending resumption finds nothing and does nothing.
class Resumer {
public:
    Resumer() = default;
    Resumer(const Resumer &) = delete;
    Resumer &operator=(const Resumer &) = delete;

    void arm(std::coroutine_handle<> handle);
    // Schedules the resumption; false when it was already scheduled or the
    // resumer was never armed.
    bool wake();

private:
    std::shared_ptr<std::coroutine_handle<>> handle_;
    bool woken_ = false;
};

} // namespace plix::detail
