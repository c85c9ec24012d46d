#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>

namespace plix {

// Characters that change how the text around them is shown without being
// seen themselves: C0 and C1 controls and DEL, format characters (bidi
// embeddings, overrides, isolates and marks, zero-width characters, the byte
// order mark, tag characters), line and paragraph separators, and lone
// surrogates. A peer's name made of them can reorder, hide or fake text.
bool isInvisibleControl(char32_t codePoint) noexcept;

// Whether `text` holds any of them.
bool containsInvisibleControl(QStringView text) noexcept;

} // namespace plix
