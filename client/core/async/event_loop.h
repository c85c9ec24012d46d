#pragma once

#include <functional>

namespace plix {

// Runs `task` later, from the calling thread's event loop, after the events
// already queued. Used to resume waiters without re-entering the stack of
// whoever settled what they waited for. The thread must run an event loop.
void postToEventLoop(std::function<void()> task);

} // namespace plix
