#pragma once

#include <QtCore/QStringView>

namespace plix {

// Number of Unicode code points: a surrogate pair counts once, a lone
// surrogate counts as one. Character limits of the service count this way.
qsizetype codePointLength(QStringView text) noexcept;

// Length of `text` encoded as UTF-8, a lone surrogate counting 3 bytes (the
// size of the U+FFFD that replaces it). Byte limits of the service count this way.
qsizetype utf8ByteLength(QStringView text) noexcept;

} // namespace plix
