#pragma once

namespace plix::shell {

// How this process asks its C library's allocator to give memory back to the
// system. The start-up peak (large answers read in parts on the pool) leaves
// freed pages behind that nothing reuses at rest.
class ProcessMemory {
public:
    virtual ~ProcessMemory() = default;

    // Caps the allocator's per-thread pools. Called before any worker
    // thread starts; each pool keeps its own peak.
    virtual void limitThreadPools(int count) = 0;
    // Returns the free pages of every pool to the system.
    virtual void releaseFreeMemory() = 0;
};

// This platform's allocator; one that offers neither does nothing.
ProcessMemory &systemProcessMemory();

} // namespace plix::shell
