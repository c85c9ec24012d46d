#include "core/async/deferred.h"

#include <algorithm>

namespace plix::detail {

void DeferredStateBase::removeWaiter(Resumer *waiter) {
    std::erase(waiters_, waiter);
}

bool DeferredStateBase::settle(std::exception_ptr error) {
    if (settled_)
        return false;
    settled_ = true;
    error_ = std::move(error);
    // wake() only posts, so no waiter can come or go during this loop.
    for (Resumer *waiter : std::exchange(waiters_, {}))
        waiter->wake();
    return true;
}

} // namespace plix::detail
