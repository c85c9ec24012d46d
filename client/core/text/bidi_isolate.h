#pragma once

#include <QtCore/QString>

namespace plix {

// `text` as one isolated bidi run (FIRST STRONG ISOLATE ... POP DIRECTIONAL
// ISOLATE), for a peer's name, title or preview composed into a display
// text: whatever direction marks it holds, it cannot reorder the text around
// it. Isolates it opens are closed and stray closing marks are dropped, so
// the run always ends where it seems to. An empty text stays empty.
QString isolateBidi(const QString &text);

} // namespace plix
