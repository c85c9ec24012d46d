/*
 * Hands a debouncer the memory release as its callback; workEnded() only calls that debouncer,
 * whose timing decides the release.
 */
#include "shell/memory/idle_memory_release.h"

#include "shell/memory/process_memory.h"

namespace plix::shell {

IdleMemoryRelease::IdleMemoryRelease(Clock &clock, ProcessMemory &memory, qint64 quietMs, qint64 maxWaitMs)
    : release_(clock, quietMs, [&memory] { memory.releaseFreeMemory(); }, maxWaitMs) {}

void IdleMemoryRelease::workEnded() {
    release_.call();
}

} // namespace plix::shell
