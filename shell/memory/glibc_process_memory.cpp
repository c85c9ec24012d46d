#include "shell/memory/process_memory.h"

#include <malloc.h>

namespace plix::shell {
namespace {

class GlibcProcessMemory final : public ProcessMemory {
public:
    // Trims the top of each arena (every thread's, too) and hands back the
    // free pages inside it.
    void releaseFreeMemory() override { malloc_trim(0); }
};

} // namespace

ProcessMemory &systemProcessMemory() {
    static GlibcProcessMemory memory;
    return memory;
}

} // namespace plix::shell
