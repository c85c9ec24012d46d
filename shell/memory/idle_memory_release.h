#pragma once

#include "core/async/debouncer.h"

namespace plix {
class Clock;
}

namespace plix::shell {

class ProcessMemory;

// Gives freed memory back once a burst of heavy work has settled: each
// workEnded() waits `quietMs` for the next, so a start-up's loads end in one
// release, after the last of them. Work that never pauses still gets one
// every `maxWaitMs`.
class IdleMemoryRelease {
public:
    static constexpr qint64 kQuietMs = 1'000;
    static constexpr qint64 kMaxWaitMs = 10'000;

    IdleMemoryRelease(Clock &clock, ProcessMemory &memory, qint64 quietMs = kQuietMs, qint64 maxWaitMs = kMaxWaitMs);

    void workEnded();

private:
    Debouncer release_;
};

} // namespace plix::shell
