/*
 * Recognises image formats by their signature bytes, without decoding anything. The functions keep
 * no state between calls and check the length before reading at an offset. isHeic relies on
 * heicByBrands, whose answer is yes, no or undecided, and a definite answer from the brands
 * overrides the MIME type and the name.
 */
#include "core/uploads/image_sniff.h"

#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

constexpr qsizetype kAnimationScanBytes = 65536;
constexpr qsizetype kHeicScanBytes = 512;

enum class Brand { None, Heic, Avif };

// mif1 is a general HEIF brand that AVIF files can list too, so a HEIC match holds only while no
// AVIF brand turns up.
Brand brandOf(QByteArrayView brand) {
    static const QByteArrayView heic[] = {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs", "mif1"};
    if (brand == "avif" || brand == "avis")
        return Brand::Avif;
    for (const auto &known : heic) {
        if (brand == known)
            return Brand::Heic;
    }
    return Brand::None;
}

// nullopt when the head is not an ISO media file with a complete ftyp box.
std::optional<bool> heicByBrands(const QByteArray &bytes) {
    const QByteArrayView head = QByteArrayView(bytes).first(std::min(bytes.size(), kHeicScanBytes));
    if (head.size() < 16 || head.sliced(4, 4) != "ftyp")
        return std::nullopt;
    const auto *d = reinterpret_cast<const uchar *>(head.data());
    // Big-endian, counted from the start of the file. The first 16 bytes hold the size, ftyp, the
    // major brand and the minor version. A box that runs past the scanned 512 bytes stays
    // undecided.
    const qsizetype boxSize = qsizetype(d[0]) << 24 | d[1] << 16 | d[2] << 8 | d[3];
    if (boxSize < 16 || boxSize > head.size())
        return std::nullopt;
    bool heic = brandOf(head.sliced(8, 4)) == Brand::Heic;
    // Major brand, minor version, then compatible brands to the box's end.
    for (qsizetype at = 16; at + 4 <= boxSize; at += 4) {
        switch (brandOf(head.sliced(at, 4))) {
        case Brand::Avif:
            // One AVIF brand outweighs any HEIC brand: major mif1 with compatible avif answers
            // false.
            return false;
        case Brand::Heic:
            heic = true;
            break;
        case Brand::None:
            break;
        }
    }
    return heic && brandOf(head.sliced(8, 4)) != Brand::Avif;
}

} // namespace

QString animatedImageType(const QByteArray &bytes) {
    const QByteArrayView head = QByteArrayView(bytes).first(std::min(bytes.size(), kAnimationScanBytes));
    // A GIF counts as animated even with a single frame; its frames are not looked at.
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return u"image/gif"_s;
    if (head.size() >= 16 && head.startsWith("RIFF") && head.sliced(8, 4) == "WEBP" &&
        head.sliced(12).indexOf(QByteArrayView("ANIM")) >= 0)
        return u"image/webp"_s;
    return {};
}

std::optional<CanvasSize> animatedCanvasSize(const QByteArray &bytes) {
    const auto *d = reinterpret_cast<const uchar *>(bytes.constData());
    // Low byte first: hex 20 03 at offset 6 reads as 0x0320, a width of 800.
    if ((bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) && bytes.size() >= 10)
        return CanvasSize{d[6] | d[7] << 8, d[8] | d[9] << 8};
    if (bytes.size() >= 30 && bytes.startsWith("RIFF") && QByteArrayView(bytes).sliced(8, 8) == "WEBPVP8X") {
        // Width and height less one, 24 bits each, little-endian.
        return CanvasSize{1 + (d[24] | d[25] << 8 | d[26] << 16), 1 + (d[27] | d[28] << 8 | d[29] << 16)};
    }
    return std::nullopt;
}

bool isHeic(const QByteArray &head, const QString &mimeType, const QString &fileName) {
    if (const auto byBrands = heicByBrands(head))
        return *byBrands;
    if (!head.isEmpty())
        return false;
    const QString type = mimeType.trimmed().toLower();
    if (type == u"image/heic"_s || type == u"image/heif"_s)
        return true;
    // A query or fragment after the extension is accepted, as in photo.HEIC?size=1.
    static const QRegularExpression extension(u"\\.(heic|heif)([?#].*)?$"_s, QRegularExpression::CaseInsensitiveOption);
    return extension.match(fileName).hasMatch();
}

bool isJpeg(const QByteArray &head) {
    return head.size() >= 3 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8 && uchar(head[2]) == 0xFF;
}

} // namespace plix
