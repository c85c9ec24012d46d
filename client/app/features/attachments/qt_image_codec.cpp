/*
 * Reads image dimensions and re-encodes images as JPEG at a requested size, where sizes are those
 * of the upright picture. HEIF bytes are recognized by content and go to the HEIF decoder; the
 * rest goes through QImageReader. Callers are expected to take the header's size, choose a target
 * and pass it to encodeJpeg(). Failures surface as ImageCodecError.
 */
#include "app/features/attachments/qt_image_codec.h"

#include "app/features/attachments/heif_decoder.h"
#include "core/uploads/image_sniff.h"

#include <QtCore/QBuffer>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>

using namespace Qt::StringLiterals;

namespace plix::app {
namespace {

// Qt's 270° turn and the mirrored 90° turns contain the Rotate90 bit too, so this one test covers
// each transformation that swaps width and height.
bool turnsSideways(QImageIOHandler::Transformations transformation) {
    return transformation.testFlag(QImageIOHandler::TransformationRotate90);
}

bool heifBytes(const QByteArray &bytes) {
    return isHeic(bytes.left(512), {}, {});
}

// JPEG has no alpha: transparent areas become white, not black.
QImage opaque(QImage image) {
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB888);
    QImage flat(image.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

QImage decodeAt(const QByteArray &bytes, int uprightWidth, int uprightHeight) {
    if (heifBytes(bytes)) {
        const QImage full = decodeHeif(bytes);
        // A null image goes back as it is, for encodeJpeg() to report; a matching size skips the
        // resampling.
        if (full.isNull() || full.size() == QSize(uprightWidth, uprightHeight))
            return full;
        return full.scaled(uprightWidth, uprightHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    // The scaled size is in the file's own orientation, before turning.
    const QSize target = turnsSideways(reader.transformation()) ? QSize(uprightHeight, uprightWidth)
                                                                : QSize(uprightWidth, uprightHeight);
    // When the reader cannot tell the stored size, no scaling is set and the image comes at its
    // own size.
    if (stored.isValid() && stored != target)
        reader.setScaledSize(target);
    return reader.read();
}

} // namespace

ImageHeader QtImageCodec::readHeader(const QByteArray &bytes) const {
    if (heifBytes(bytes)) {
        const auto size = heifSize(bytes);
        if (!size)
            throw ImageCodecError(u"The HEIF header does not read"_s);
        return {size->width(), size->height()};
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Taken from the header without decoding pixels, and before any turn, hence the swap below.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        throw ImageCodecError(u"The image header does not read"_s);
    if (turnsSideways(reader.transformation()))
        return {size.height(), size.width()};
    return {size.width(), size.height()};
}

EncodedImage QtImageCodec::encodeJpeg(const QByteArray &bytes, int uprightWidth, int uprightHeight,
                                      int quality) const {
    const QImage image = decodeAt(bytes, uprightWidth, uprightHeight);
    if (image.isNull())
        throw ImageCodecError(u"The image does not decode"_s);
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(opaque(image)))
        throw ImageCodecError(u"The image does not encode"_s);
    // Reports the size of the decoded image, which may differ from the requested one when no
    // scaling was set.
    return {std::move(jpeg), image.width(), image.height()};
}

} // namespace plix::app
