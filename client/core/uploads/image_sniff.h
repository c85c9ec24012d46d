#pragma once

// What kind of image a file is, from its first bytes (and, failing that, its
// name and type).

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace plix {

// "image/gif" for a GIF, "image/webp" for an animated WebP (RIFF, WEBP and
// an ANIM chunk within the first 64 KiB), else empty.
QString animatedImageType(const QByteArray &head);

// The canvas of a GIF (logical screen) or of an extended WebP (VP8X), read
// from the header; nullopt for anything else.
struct CanvasSize {
    int width = 0;
    int height = 0;
};
std::optional<CanvasSize> animatedCanvasSize(const QByteArray &head);

// An ISO media file whose brands name HEIC/HEIF and not AVIF. When the head
// is too short to tell, the MIME type or the last extension of the name
// decides.
bool isHeic(const QByteArray &head, const QString &mimeType, const QString &fileName);

// The first bytes say JPEG (FF D8 FF).
bool isJpeg(const QByteArray &head);

} // namespace plix
