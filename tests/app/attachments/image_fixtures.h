#pragma once

// Small image files made in the test: JPEGs with chosen EXIF, PNGs, animated
// GIFs and HEIC photos.

#include <QtCore/QByteArray>
#include <QtGui/QColor>
#include <QtGui/QImage>

namespace plix::test {

// A test card: the top-left quadrant red, the rest blue, so a turned copy
// shows where that corner went.
QImage markedImage(int width, int height);
// Noise compresses badly: a file of this size is heavy.
QImage noiseImage(int width, int height);

QByteArray encodeImage(const QImage &image, const char *format, int quality = 90);
// A HEIC file through libheif's encoder; empty when none is available.
QByteArray encodeHeic(const QImage &image);
// An animated GIF of two one-pixel frames on a screen of the given size.
QByteArray animatedGif(int screenWidth, int screenHeight);
// The JPEG with the dimensions of its frame header replaced (nothing else).
QByteArray withJpegFrameSize(QByteArray jpeg, int width, int height);

// A motion-JPEG AVI of `frames` frames of the image at `fps`.
QByteArray mjpegAvi(const QImage &frame, int frames, int fps);

// Which corner of the image holds the red quadrant (0 TL, 1 TR, 2 BR, 3 BL; -1 none).
int redCorner(const QImage &image);

} // namespace plix::test
