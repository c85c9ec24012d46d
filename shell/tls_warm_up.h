#pragma once

namespace plix::shell {

// The first socket that may speak TLS loads the TLS backend (a plugin and
// the OpenSSL libraries) and its ciphers; the realtime line makes one on the
// UI thread as soon as a stored session is restored, just before the tab
// frame can show. This loads both on a pool thread meanwhile. Called after
// the first frame: earlier, its library loading would hold up the window's
// own.
void warmUpTlsInBackground();

} // namespace plix::shell
