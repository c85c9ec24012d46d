#pragma once

// Decoding and encoding of images, which needs QtGui (and libheif): the core
// decides what to do with a picked image and asks a codec to do it. The app
// provides the implementation; tests may fake it.

#include "core/errors/error.h"

#include <QtCore/QByteArray>

namespace plix {

struct ImageHeader {
    int width = 0;  // upright (the orientation applied)
    int height = 0;
    bool operator==(const ImageHeader &) const = default;
};

struct EncodedImage {
    QByteArray jpeg;
    int width = 0; // upright
    int height = 0;
};

class ImageCodecError : public Error {
public:
    explicit ImageCodecError(QString message) : Error(QStringLiteral("ImageCodecError"), std::move(message)) {}
};

// Used from pool threads: implementations keep no mutable state.
class ImageCodec {
public:
    virtual ~ImageCodec() = default;
    // Size from the file's header only, nothing decoded; ImageCodecError when
    // the header does not read.
    virtual ImageHeader readHeader(const QByteArray &bytes) const = 0;
    // Decodes straight at (about) the upright target size, turns the image
    // upright, and encodes it as a baseline JPEG without metadata at
    // `quality` (0..100). ImageCodecError on failure.
    virtual EncodedImage encodeJpeg(const QByteArray &bytes, int uprightWidth, int uprightHeight, int quality) const = 0;
};

} // namespace plix
