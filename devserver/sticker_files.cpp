/*
 * Draws sticker images from a table of names, colours and side counts, and answers HTTP requests
 * for them. stickerFileResponse matches the path against the table, then gif encodes the picture
 * pixel by pixel, asking insideShape which of two colours each one takes. Images are not kept, so
 * each matching request draws its own again.
 */
#include "devserver/sticker_files.h"

#include <QtCore/QStringList>

#include <cmath>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

constexpr int kSize = 96;

struct Sticker {
    const char16_t *name;
    quint32 shape;
    int sides; // 0: a circle
};

constexpr Sticker kStickers[] = {
    {u"coral", 0xE8604C, 0}, {u"lagoon", 0x2E9CB0, 3}, {u"sand", 0xD9A441, 4},
    {u"kelp", 0x3F9A52, 5},  {u"dusk", 0x6F58C9, 6},   {u"pearl", 0x9AA4B1, 0},
};

bool insideShape(const Sticker &sticker, double x, double y) {
    const double dx = x - kSize / 2.0;
    const double dy = y - kSize / 2.0;
    const double radius = kSize * 0.34;
    if (sticker.sides == 0)
        return dx * dx + dy * dy <= radius * radius;
    // A regular polygon pointing up.
    const double angle = std::atan2(dx, -dy);
    const double sector = 2 * M_PI / sticker.sides;
    // Folds the direction into one sector, so that local is measured from the middle of the
    // nearest edge. With 4 sides a sector is 90 degrees, and 50 becomes (50 + 360 + 45) mod 90 -
    // 45 = -40. The added full turn keeps the argument of fmod positive, since atan2 can return
    // negative angles.
    const double local = std::fmod(angle + 2 * M_PI + sector / 2, sector) - sector / 2;
    // The left side is how far the point lies towards that edge, the right side how far the edge
    // is from the centre: about 23.08 for 4 sides and a radius of 32.64.
    return std::hypot(dx, dy) * std::cos(local) <= radius * std::cos(M_PI / sticker.sides);
}

// A GIF without compression: each pair of 3-bit codes follows a clear code,
// so the code size never grows and no dictionary is needed.
QByteArray gif(const Sticker &sticker) {
    QByteArray out("GIF89a");
    const auto le16 = [&out](int value) {
        out.append(char(value & 0xFF));
        out.append(char((value >> 8) & 0xFF));
    };
    le16(kSize);
    le16(kSize);
    out.append(char(0xF1)); // global table of 4 colours
    out.append('\0');
    out.append('\0');
    // The order matters: pixels outside the shape are written as index 0, those inside as 1. The
    // size bits in 0xF1 promise four entries, so the two unused ones must be present too.
    for (const quint32 colour : {0xFFFFFFu, sticker.shape, 0xFFFFFFu, 0x000000u}) {
        out.append(char((colour >> 16) & 0xFF));
        out.append(char((colour >> 8) & 0xFF));
        out.append(char(colour & 0xFF));
    }
    // Colour 0 (the background) is transparent, so the shape sits on any theme.
    out.append(QByteArray::fromHex("21f9040100000000"));
    out.append(',');
    le16(0);
    le16(0);
    le16(kSize);
    le16(kSize);
    out.append('\0');
    out.append(char(2)); // minimum code size
    QByteArray data;
    quint32 buffer = 0;
    int bits = 0;
    const auto put = [&](int code) {
        // Codes fill each byte from its low bit up. Codes 4, 1, 1 give 4 + 8 + 64 = 76 in nine
        // bits: one byte goes out and one bit waits for the next code.
        buffer |= quint32(code) << bits;
        bits += 3;
        while (bits >= 8) {
            data.append(char(buffer & 0xFF));
            buffer >>= 8;
            bits -= 8;
        }
    };
    int pixel = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x, ++pixel) {
            if (pixel % 2 == 0)
                put(4);
            put(insideShape(sticker, x + 0.5, y + 0.5) ? 1 : 0);
        }
    }
    // The end code; bits still waiting after it go out in a last, zero-padded byte.
    put(5);
    if (bits > 0)
        data.append(char(buffer & 0xFF));
    // A block's length is a single byte, hence at most 255 bytes each. The 9216 pixels and the end
    // code take 41475 bits, or 5185 bytes: 20 full blocks and one of 85.
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    // An empty block ends the image data, and the semicolon ends the file.
    out.append('\0');
    out.append(';');
    return out;
}

} // namespace

QStringList stickerFileNames() {
    QStringList names;
    for (const auto &sticker : kStickers)
        names << QString::fromUtf16(sticker.name);
    return names;
}

// Nothing means the request is not for a sticker file at all; a sticker path with an unknown name
// is answered here with a 404.
std::optional<HttpResponse> stickerFileResponse(const HttpRequest &request) {
    static const QString prefix = u"/static/stickers/"_s;
    if (request.method != "GET" || !request.path.startsWith(prefix) || !request.path.endsWith(u".gif"_s))
        return std::nullopt;
    const QString name = request.path.mid(prefix.size()).chopped(4);
    for (const auto &sticker : kStickers) {
        if (name == QStringView(sticker.name)) {
            HttpResponse response;
            response.body = gif(sticker);
            response.contentType = "image/gif";
            response.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("max-age=86400")));
            return response;
        }
    }
    HttpResponse missing;
    missing.status = 404;
    missing.body = "not found";
    missing.contentType = "text/plain";
    return missing;
}

} // namespace plix::devserver
