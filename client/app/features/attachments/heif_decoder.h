#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtGui/QImage>

#include <optional>

namespace plix::app {

// The primary image of a HEIF file as libheif sees it, turned upright.
std::optional<QSize> heifSize(const QByteArray &bytes);
// Decoded upright; a null image when it does not decode.
QImage decodeHeif(const QByteArray &bytes);

} // namespace plix::app
