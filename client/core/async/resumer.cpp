/*
 * Posts a coroutine's resumption to the event loop, passing only a weak pointer to the handle so
 * that a destroyed resumer cancels it.
 */
#include "core/async/resumer.h"

#include "core/async/event_loop.h"

namespace plix::detail {

void Resumer::arm(std::coroutine_handle<> handle) {
    // A fresh allocation on each arm() also makes a resumption posted for an earlier handle
    // expire.
    handle_ = std::make_shared<std::coroutine_handle<>>(handle);
    woken_ = false;
}

bool Resumer::wake() {
    if (woken_ || !handle_)
        return false;
    woken_ = true;
    postToEventLoop([alive = std::weak_ptr(handle_)] {
        if (const auto handle = alive.lock())
            handle->resume();
    });
    return true;
}

} // namespace plix::detail
