#pragma once

#include "core/async/abort_signal.h"

namespace plix {

// The lifetime of an object that starts asynchronous work, as an abort
// signal. The owner keeps a Lifetime as its last member, so that it ends
// first when the owner is destroyed: the signal aborts, which tells the
// owner's calls in flight to stop while every other member still exists.
//
// A coroutine of the owner copies signal() (or joined()) into its frame
// before its first co_await, passes it to the calls it awaits, and checks it
// after every co_await before it touches a member: aborted means the owner
// may be gone. Coroutine parameters are taken by value for the same reason.
class Lifetime {
public:
    Lifetime() = default;
    Lifetime(const Lifetime &) = delete;
    Lifetime &operator=(const Lifetime &) = delete;
    ~Lifetime() { controller_.abort(); }

    AbortSignal signal() const { return controller_.signal(); }
    // Aborts when the owner goes or when the caller's `signal` aborts.
    AbortSignal joined(const AbortSignal &signal) const { return anySignal(controller_.signal(), signal); }

private:
    AbortController controller_;
};

} // namespace plix
