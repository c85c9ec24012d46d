#pragma once

namespace plix::shell {

// The font database's first use reads the system's font configuration and
// lists its fonts, about as long as the start page's whole first frame. This
// fills the database on a pool thread while the composition root starts and
// the session is read; registering the client's faces then waits only for
// the rest of it (the database's lock).
void warmUpFontsInBackground();

} // namespace plix::shell
