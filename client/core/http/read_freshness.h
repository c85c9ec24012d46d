#pragma once

namespace plix {

// What a caller of a shared load needs: a read that starts after its call
// (it heard of a change), or any current answer (a catch-up: start-up, the
// return to the foreground, a resync after connecting), which it may share
// with the load under way or one that just answered (shared_reads.h).
enum class ReadFreshness { Newer, Current };

} // namespace plix
