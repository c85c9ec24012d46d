/*
 * Builds the EXIF block of an image message from the picked bytes, with the location removed
 * unless shared.
 */
#include "core/uploads/photo_exif.h"

#include "core/uploads/image_sniff.h"
#include "core/uploads/jpeg_metadata.h"

namespace plix {

std::optional<ImImageExif> photoExifSummary(const QByteArray &picked, int pickedWidth, int pickedHeight,
                                            bool shareLocation) {
    ImImageExif exif;
    if (isJpeg(picked))
        exif = readJpegExif(picked);
    if (!shareLocation)
        exif.gps.reset();
    // Checked after the location is dropped and before the fallbacks, which would make any summary
    // non-empty.
    if (exif == ImImageExif())
        return std::nullopt;
    // Replaced as a pair, so one side never comes from EXIF and the other from the picked image.
    if (!exif.width || !exif.height) {
        exif.width.reset();
        exif.height.reset();
        if (pickedWidth > 0 && pickedHeight > 0) {
            exif.width = pickedWidth;
            exif.height = pickedHeight;
        }
    }
    if (!exif.bytes && !picked.isEmpty())
        exif.bytes = picked.size();
    return exif;
}

} // namespace plix
