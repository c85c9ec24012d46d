/*
 * Turns a picked image into the bytes, name, type and size to upload. prepareImage rejects empty
 * input, passes the picked bytes to decide, then checks the result against the optional byte
 * limit. decide measures the image first, because the pixel count helps pick the outcome:
 * animation passed through, scaled JPEG, re-encoded JPEG, or the file kept as it came. A codec
 * failure falls back to the best bytes at hand, except for a HEIC file that has no JPEG yet, which
 * throws.
 */
#include "core/uploads/image_preparation.h"

#include "core/uploads/image_sniff.h"
#include "core/uploads/jpeg_metadata.h"
#include "core/uploads/upload_error.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

constexpr int kScaledQuality = 88;
constexpr int kCompressedQuality = 72;

// `name` with its last extension replaced; "image" + extension when empty.
QString withExtension(const QString &name, QStringView extension) {
    // Only the last extension goes: IMG_1.heic gives IMG_1.jpg. A dot at position 0 does not start
    // an extension, so .heic becomes .heic.jpg.
    QString base = name.trimmed();
    const qsizetype dot = base.lastIndexOf(u'.');
    if (dot > 0)
        base.truncate(dot);
    if (base.isEmpty())
        base = u"image"_s;
    return base + extension.toString();
}

PreparedImage keptWithoutLocation(PickedImage picked, const std::optional<ImageHeader> &header) {
    PreparedImage prepared{.fileName = picked.fileName, .mimeType = picked.mimeType};
    // Stripping edits picked.bytes in place, so it has to come before the bytes are moved into the
    // result.
    if (isJpeg(picked.bytes))
        prepared.locationRemoved = stripJpegLocation(picked.bytes);
    prepared.bytes = std::move(picked.bytes);
    if (header) {
        prepared.width = header->width;
        prepared.height = header->height;
    }
    return prepared;
}

PreparedImage encoded(EncodedImage image, const QString &fileName, ImagePreparationStep step) {
    return PreparedImage{.bytes = std::move(image.jpeg),
                         .fileName = withExtension(fileName, u".jpg"),
                         .mimeType = u"image/jpeg"_s,
                         .width = image.width,
                         .height = image.height,
                         .step = step};
}

PreparedImage decide(const ImageCodec &codec, PickedImage picked, const ImagePreparationOptions &options) {
    const qint64 size = picked.bytes.size();
    std::optional<ImageHeader> header;
    const QString animatedType = animatedImageType(picked.bytes);
    // An animation's canvas is what its frames are drawn on; decoders tend to
    // report the first frame instead.
    if (const auto canvas = animatedType.isEmpty() ? std::nullopt : animatedCanvasSize(picked.bytes)) {
        if (canvas->width > 0 && canvas->height > 0)
            header = ImageHeader{canvas->width, canvas->height};
    }
    // An unreadable header is not an error yet: header stays empty, pixels becomes 0, and the HEIC
    // check further down chooses between throwing and keeping the file.
    try {
        if (!header)
            header = codec.readHeader(picked.bytes);
    } catch (const ImageCodecError &) {
    }
    // Widened before multiplying: 60000 × 60000 would overflow a 32-bit product.
    const qint64 pixels = header ? qint64(header->width) * header->height : 0;
    if (pixels > kImageMaxSourcePixels)
        throw UploadError(UploadErrorCode::TooLarge, u"The image is too large to prepare."_s);

    bool animationDropped = false;
    if (options.preserveAnimation) {
        if (const QString &type = animatedType; !type.isEmpty()) {
            // Without a header the pixel budget cannot be checked, so the animation is not passed
            // through. It then goes on through the still-image steps, and the result carries
            // animationDropped.
            if (header && size <= options.animatedMaxBytes && pixels <= options.animatedMaxPixels) {
                return PreparedImage{.bytes = std::move(picked.bytes),
                                     .fileName = withExtension(picked.fileName, type == u"image/gif"_s ? u".gif" : u".webp"),
                                     .mimeType = type,
                                     .width = header->width,
                                     .height = header->height,
                                     .step = ImagePreparationStep::AnimationKept};
            }
            animationDropped = true;
        }
    }
    const bool heic = options.transcodeHeic && isHeic(picked.bytes, picked.mimeType, picked.fileName);
    const auto finish = [animationDropped](PreparedImage prepared) {
        prepared.animationDropped = animationDropped;
        return prepared;
    };
    if (!header) {
        if (heic)
            throw UploadError(UploadErrorCode::TranscodeFailed, u"HEIC transcode failed at decode"_s);
        return finish(keptWithoutLocation(std::move(picked), header));
    }

    if (pixels > kImageMaxPixels) {
        const Dimensions budget = dimensionsWithinPixelBudget(header->width, header->height, kImageMaxPixels);
        std::optional<EncodedImage> scaled;
        try {
            scaled = codec.encodeJpeg(picked.bytes, budget.width, budget.height, kScaledQuality);
        } catch (const ImageCodecError &) {
            // Other formats fall through to the final return and are kept at full size.
            if (heic)
                throw UploadError(UploadErrorCode::TranscodeFailed, u"HEIC transcode failed at resize"_s);
        }
        if (scaled) {
            if (options.compress && scaled->jpeg.size() > kImageCompressionThresholdBytes) {
                try {
                    // The second pass works on the scaled JPEG, not the source. scaled is replaced
                    // only after the codec returns, so a throw leaves the first result whole.
                    scaled = codec.encodeJpeg(scaled->jpeg, scaled->width, scaled->height, kCompressedQuality);
                } catch (const ImageCodecError &) {
                    // The scaled file is still good.
                }
            }
            return finish(encoded(std::move(*scaled), picked.fileName, ImagePreparationStep::Scaled));
        }
    } else if (heic) {
        // Source size alone picks the quality, whatever options.compress says: 204800 bytes still
        // gets 88, 204801 gets 72.
        const int quality = size <= kImageCompressionThresholdBytes ? kScaledQuality : kCompressedQuality;
        try {
            return finish(encoded(codec.encodeJpeg(picked.bytes, header->width, header->height, quality),
                                  picked.fileName, ImagePreparationStep::Reencoded));
        } catch (const ImageCodecError &) {
            throw UploadError(UploadErrorCode::TranscodeFailed, u"HEIC transcode failed at encode"_s);
        }
    } else if (options.compress && size > kImageCompressionThresholdBytes) {
        try {
            return finish(encoded(codec.encodeJpeg(picked.bytes, header->width, header->height, kCompressedQuality),
                                  picked.fileName, ImagePreparationStep::Reencoded));
        } catch (const ImageCodecError &) {
        }
    }
    return finish(keptWithoutLocation(std::move(picked), header));
}

} // namespace

// Solves for the width that fills the budget at the old aspect ratio, then derives the height from
// the floored width. 4000 × 3000 into 1000000 gives sqrt(1333333.3) = 1154.7, so 1154, then 1154 ×
// 3000 / 4000 = 865.5, so 865: 998210 pixels. Clamping the inputs to 1 first keeps the divisions
// defined for zero or negative sizes.
Dimensions dimensionsWithinPixelBudget(qint64 width, qint64 height, qint64 maxPixels) {
    width = std::max<qint64>(1, width);
    height = std::max<qint64>(1, height);
    maxPixels = std::max<qint64>(1, maxPixels);
    if (width * height <= maxPixels)
        return {int(width), int(height)};
    const qint64 newWidth = std::max<qint64>(1, qint64(std::floor(std::sqrt(double(maxPixels) * double(width) / double(height)))));
    const qint64 newHeight = std::max<qint64>(1, qint64(std::floor(double(newWidth) * double(height) / double(width))));
    return {int(newWidth), int(newHeight)};
}

PreparedImage prepareImage(const ImageCodec &codec, PickedImage picked, const ImagePreparationOptions &options) {
    if (picked.bytes.isEmpty())
        throw UploadError(UploadErrorCode::InvalidInput, u"fileUri is required."_s);
    PreparedImage prepared = decide(codec, std::move(picked), options);
    // The limit applies to the result, not the picked file: a 12 MiB photo passes a 10 MiB limit
    // once its JPEG is small enough. Left unset, nothing is checked.
    if (options.maxUploadBytes && prepared.bytes.size() > *options.maxUploadBytes)
        throw UploadError(UploadErrorCode::TooLarge, u"Prepared image exceeds byte limit"_s);
    return prepared;
}

} // namespace plix
