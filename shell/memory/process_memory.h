#pragma once

namespace plix::shell {

// How this process asks its C library's allocator to give memory back to the
// system. The start-up peak (large answers read in parts on the pool) leaves
// freed pages behind that nothing reuses at rest.
class ProcessMemory {
public:
    virtual ~ProcessMemory() = default;

    // Returns the free pages of every arena (one per thread that needed one)
    // to the system.
    virtual void releaseFreeMemory() = 0;
};

// This platform's allocator; one without such a control does nothing.
ProcessMemory &systemProcessMemory();

} // namespace plix::shell
