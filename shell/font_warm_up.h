#pragma once

namespace plix::shell {

// The font database's first use reads the system's font configuration and
// lists its fonts, about as long as the start page's whole first frame. The
// start page draws no text, so this fills the database on a pool thread
// meanwhile; the client's first font registration then waits at most for
// the rest of it (the database's lock), not for all of it.
void warmUpFontsInBackground();

} // namespace plix::shell
