#pragma once

#include <functional>

namespace plix {

// Runs `task` later, from the calling thread's event loop, after the events
// already queued. Used to resume waiters without re-entering the stack of
// whoever settled what they waited for.
void postToEventLoop(std::function<void()> task);

} // namespace plix
