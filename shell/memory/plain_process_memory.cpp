#include "shell/memory/process_memory.h"

namespace plix::shell {
namespace {

// An allocator with no such controls: it returns memory on its own terms.
class PlainProcessMemory final : public ProcessMemory {
public:
    void releaseFreeMemory() override {}
};

} // namespace

ProcessMemory &systemProcessMemory() {
    static PlainProcessMemory memory;
    return memory;
}

} // namespace plix::shell
