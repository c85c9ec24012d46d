#pragma once

#include "core/uploads/image_codec.h"

namespace plix::app {

// ImageCodec on QImageReader/QImageWriter, with HEIC/HEIF through libheif.
// JPEGs are decoded straight at the scaled size (libjpeg's DCT scaling), so a
// large photo never exists at full size in memory.
class QtImageCodec final : public ImageCodec {
public:
    ImageHeader readHeader(const QByteArray &bytes) const override;
    EncodedImage encodeJpeg(const QByteArray &bytes, int uprightWidth, int uprightHeight, int quality) const override;
};

} // namespace plix::app
