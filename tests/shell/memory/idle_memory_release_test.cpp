#include "shell/memory/idle_memory_release.h"

#include "core/time/manual_clock.h"
#include "shell/memory/process_memory.h"

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::shell;

namespace {

constexpr qint64 kQuietMs = 1'000;
constexpr qint64 kMaxWaitMs = 10'000;

class CountingMemory final : public ProcessMemory {
public:
    void releaseFreeMemory() override { ++releases; }
    int releases = 0;
};

class IdleMemoryReleaseTest : public ::testing::Test {
protected:
    ManualClock clock;
    CountingMemory memory;
    IdleMemoryRelease release{clock, memory, kQuietMs, kMaxWaitMs};
};

} // namespace

// Start-up's loads (the first screen, then the island list in parts) end in
// one release, a quiet second after the last; a later load gets its own.
TEST_F(IdleMemoryReleaseTest, ABurstOfWorkEndsInOneReleaseOnceQuiet) {
    release.workEnded();
    clock.advance(kQuietMs - 1);
    release.workEnded();
    clock.advance(kQuietMs - 1);
    EXPECT_EQ(memory.releases, 0);

    clock.advance(1);
    EXPECT_EQ(memory.releases, 1);
    clock.advance(kMaxWaitMs);
    EXPECT_EQ(memory.releases, 1);

    release.workEnded();
    clock.advance(kQuietMs);
    EXPECT_EQ(memory.releases, 2);
}

// A list that keeps changing (a busy account) never pauses for a second,
// and still hands its freed memory back.
TEST_F(IdleMemoryReleaseTest, WorkThatNeverPausesStillReleasesAtTheLongestWait) {
    for (qint64 elapsed = 0; elapsed < kMaxWaitMs; elapsed += kQuietMs / 2) {
        release.workEnded();
        clock.advance(kQuietMs / 2);
    }
    EXPECT_EQ(memory.releases, 1);
}
