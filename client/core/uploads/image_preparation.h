#pragma once

// Preparing a picked image for upload: pass animated images through within
// their budget, scale large ones to the pixel budget, re-encode heavy or HEIC
// files as JPEG, and remove the location from a file that is sent as it is.

#include "core/uploads/image_codec.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace plix {

inline constexpr qint64 kImageCompressionThresholdBytes = 204800;
inline constexpr qint64 kImageMaxPixels = 1'000'000;
inline constexpr qint64 kAnimatedPassthroughMaxBytes = 15 * 1024 * 1024;
inline constexpr qint64 kAnimatedPassthroughMaxPixels = 4'000'000;
inline constexpr qint64 kMessageImageMaxBytes = 10 * 1024 * 1024;
// A header announcing more than this is refused before anything is decoded.
inline constexpr qint64 kImageMaxSourcePixels = 150'000'000;

struct Dimensions {
    int width = 0;
    int height = 0;
    bool operator==(const Dimensions &) const = default;
};

// Fits width × height into `maxPixels` keeping the aspect ratio (each side at
// least 1); unchanged when it already fits.
Dimensions dimensionsWithinPixelBudget(qint64 width, qint64 height, qint64 maxPixels);

struct PickedImage {
    QString fileName;
    QString mimeType;
    QByteArray bytes;
};

struct ImagePreparationOptions {
    bool compress = true;
    bool preserveAnimation = true;
    bool transcodeHeic = true;
    qint64 animatedMaxBytes = kAnimatedPassthroughMaxBytes;
    qint64 animatedMaxPixels = kAnimatedPassthroughMaxPixels;
    std::optional<qint64> maxUploadBytes;
};

// How the file to upload was made, for the caller's texts and for tests.
enum class ImagePreparationStep { Kept, AnimationKept, Scaled, Reencoded };

struct PreparedImage {
    QByteArray bytes;
    QString fileName;
    QString mimeType;
    int width = 0; // upright; 0 when the header did not read
    int height = 0;
    ImagePreparationStep step = ImagePreparationStep::Kept;
    bool animationDropped = false;
    bool locationRemoved = false;
};

// Runs the whole decision on the caller's thread (a pool thread: it decodes).
// Throws UploadError TranscodeFailed for a HEIC file that cannot be turned
// into a JPEG, TooLarge for an image over the source or upload limit.
PreparedImage prepareImage(const ImageCodec &codec, PickedImage picked, const ImagePreparationOptions &options = {});

} // namespace plix
