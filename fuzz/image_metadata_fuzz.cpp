// Any bytes through the readers of picked image files: the JPEG segment and
// TIFF directory walker (summary and location strip) and the format sniffers.
// Nothing may crash or trip a sanitizer, and the strip never changes a size.
#include "core/uploads/image_sniff.h"
#include "core/uploads/jpeg_metadata.h"
#include "core/uploads/photo_exif.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace plix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)readJpegExif(bytes);
    (void)photoExifSummary(bytes, 10, 10, true);
    (void)animatedImageType(bytes);
    (void)animatedCanvasSize(bytes);
    (void)isHeic(bytes, QString(), QStringLiteral("a.heic"));
    (void)isJpeg(bytes);
    QByteArray stripped = bytes;
    stripJpegLocation(stripped);
    if (stripped.size() != bytes.size())
        std::abort();
    // Whatever was stripped stays stripped.
    if (readJpegExif(stripped).gps)
        std::abort();
    return 0;
}
