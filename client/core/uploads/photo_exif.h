#pragma once

#include "core/messages/image_exif.h"

#include <QtCore/QByteArray>

#include <optional>

namespace plix {

// The EXIF block an image message carries, read from the picked file. The
// location goes along only when the user turned on sharing it: the payload is
// seen by every member of the island. Width and height fall back to the
// picked image's, the byte count to the file's size; nothing found, no block.
std::optional<ImImageExif> photoExifSummary(const QByteArray &picked, int pickedWidth, int pickedHeight,
                                            bool shareLocation);

} // namespace plix
