// The decision table of image preparation, over small files made here and
// the real codec (QImageReader, libheif).
#include "app/features/attachments/qt_image_codec.h"
#include "core/uploads/image_preparation.h"
#include "core/uploads/jpeg_metadata.h"
#include "core/uploads/photo_exif.h"
#include "core/uploads/upload_error.h"
#include "image_fixtures.h"
#include "support/exif_fixture.h"

#include <QtCore/QBuffer>
#include <QtGui/QImageReader>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using Step = ImagePreparationStep;

QImage decoded(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies an orientation tag as a viewer would. A prepared picture that was turned but kept
    // its old tag would be turned twice here and miss its expected size or corner.
    reader.setAutoTransform(true);
    return reader.read();
}

test::ExifFields located(quint16 orientation) {
    test::ExifFields f;
    f.orientation = orientation;
    f.model = "Pearl 12";
    // Degrees, minutes and seconds: 35 + 39/60 + 36/3600 = 35.66, the latitude the payload test
    // expects.
    f.lat = QList<double>{35, 39, 36};
    f.lng = QList<double>{139, 42, 0};
    return f;
}

// The orientation is only written in the EXIF segment; the pixels stay as they were drawn.
QByteArray photo(const QImage &image, quint16 orientation, int quality = 90) {
    return test::withSegments(test::encodeImage(image, "jpeg", quality), {test::exifSegment(located(orientation))});
}

// The rows below fill this by position, so a field inserted in the middle shifts them. Fields left
// out keep their defaults. When no step is given, only the failure code is compared.
struct Expected {
    std::optional<Step> step; // nullopt: fails
    UploadErrorCode failure = UploadErrorCode::Unknown;
    QString mimeType;
    QString fileName;
    int width = 0, height = 0;
    bool animationDropped = false;
    int redCorner = -1; // checked when not -1
    // For what the plain fields cannot say, such as whether the bytes are unchanged.
    std::function<void(const QByteArray &original, const PreparedImage &)> check;
};

// The options come last so that a row can leave them out and run with the defaults.
struct Case {
    std::string name;
    PickedImage picked;
    Expected expected;
    ImagePreparationOptions options = {};
};

// Builds all the rows first and then runs them through one loop; a new case is normally just
// another row.
TEST(ImagePreparationTest, DecisionTable) {
    const app::QtImageCodec codec;
    QList<Case> cases;

    // A small photo is sent as it is, only its location gone.
    cases << Case{"small JPEG with location",
                  {u"harbour.jpg"_s, u"image/jpeg"_s, photo(test::markedImage(600, 400), 1)},
                  {Step::Kept, {}, u"image/jpeg"_s, u"harbour.jpg"_s, 600, 400, false, -1,
                   [](const QByteArray &original, const PreparedImage &p) {
                       // The same length without a position, and with the model still readable,
                       // shows that the location was taken out of the existing file and the rest
                       // of the EXIF left in place.
                       EXPECT_TRUE(p.locationRemoved);
                       EXPECT_EQ(p.bytes.size(), original.size());
                       EXPECT_FALSE(readJpegExif(p.bytes).gps);
                       EXPECT_EQ(readJpegExif(p.bytes).model, u"Pearl 12"_s);
                   }}};
    // Every orientation is applied before re-encoding; sizes are upright.
    // Where the stored top-left corner ends up, per orientation 1..8.
    const int corners[] = {0, 1, 2, 3, 0, 1, 2, 3};
    // 1600 x 800 is 1,280,000 pixels, so it is scaled to fit 1,000,000: 1414 x 707. Orientations 5
    // to 8 swap the sides, which gives 707 x 1414. For orientation 6 the corner expected is
    // corners[5] = 1, the top right.
    for (quint16 o = 1; o <= 8; ++o) {
        const bool sideways = o >= 5;
        cases << Case{"orientation " + std::to_string(o),
                      {u"turned.JPEG"_s, u"image/jpeg"_s, photo(test::markedImage(1600, 800), o)},
                      {Step::Scaled, {}, u"image/jpeg"_s, u"turned.jpg"_s, sideways ? 707 : 1414, sideways ? 1414 : 707,
                       false, corners[o - 1],
                       [](const QByteArray &, const PreparedImage &p) {
                           // The turn is now in the pixels, so a tag left behind would make
                           // viewers turn the picture again.
                           EXPECT_FALSE(p.bytes.contains("Exif"));
                       }}};
    }
    // A 12-megapixel photo comes down to the pixel budget.
    cases << Case{"4032 x 3024 photo",
                  {u"IMG_0001.jpg"_s, u"image/jpeg"_s, photo(test::noiseImage(4032, 3024), 1, 80)},
                  {Step::Scaled, {}, u"image/jpeg"_s, u"IMG_0001.jpg"_s, 1154, 865}};
    cases << Case{"small PNG",
                  {u"chart.png"_s, u"image/png"_s, test::encodeImage(test::markedImage(300, 200), "png")},
                  {Step::Kept, {}, u"image/png"_s, u"chart.png"_s, 300, 200, false, -1,
                   [](const QByteArray &original, const PreparedImage &p) { EXPECT_EQ(p.bytes, original); }}};
    // 900 x 700 is 630,000 pixels, so the size stays. It is the weight of the noise that brings on
    // the change to JPEG, and the file name follows the new type.
    cases << Case{"heavy PNG within the pixel budget",
                  {u"noise.png"_s, u"image/png"_s, test::encodeImage(test::noiseImage(900, 700), "png")},
                  {Step::Reencoded, {}, u"image/jpeg"_s, u"noise.jpg"_s, 900, 700}};
    // The same file as in the row before: with compression off its weight no longer matters.
    cases << Case{"heavy PNG, compression off",
                  {u"noise.png"_s, u"image/png"_s, test::encodeImage(test::noiseImage(900, 700), "png")},
                  {Step::Kept, {}, u"image/png"_s, u"noise.png"_s, 900, 700},
                  {.compress = false}};
    // The picked name has no extension, so one is added to match the type.
    cases << Case{"animated GIF within budget",
                  {u"wave"_s, u"image/gif"_s, test::animatedGif(320, 240)},
                  {Step::AnimationKept, {}, u"image/gif"_s, u"wave.gif"_s, 320, 240}};
    // 4,200,000 pixels are too many even for an animation, so it becomes a still JPEG and the
    // result says that the movement was lost. The sides of 1024.7 and 975.9 are cut, not rounded.
    cases << Case{"animated GIF over the pixel budget",
                  {u"wave.gif"_s, u"image/gif"_s, test::animatedGif(2100, 2000)},
                  {Step::Scaled, {}, u"image/jpeg"_s, u"wave.jpg"_s, 1024, 975, true}};
    const QByteArray heic = test::encodeHeic(test::markedImage(640, 480));
    // Without an encoder the whole table fails here instead of passing with the HEIC rows left
    // out.
    ASSERT_FALSE(heic.isEmpty()) << "libheif has no HEVC encoder here";
    // 640 x 480 is well within the pixel budget, yet the photo is still re-encoded: HEIC goes out
    // as JPEG whatever its size.
    cases << Case{"HEIC photo",
                  {u"IMG_0002.HEIC"_s, u"image/heic"_s, heic},
                  {Step::Reencoded, {}, u"image/jpeg"_s, u"IMG_0002.jpg"_s, 640, 480, false, 0}};
    cases << Case{"truncated HEIC", {u"IMG_0003.heic"_s, u"image/heic"_s, heic.left(heic.size() / 3)},
                  {std::nullopt, UploadErrorCode::TranscodeFailed}};
    // The file holds 64 x 64 pixels and only its header claims 400 million. The claim decides, and
    // the failure is reported as too large, not as one of decoding.
    cases << Case{"header claiming 20000 x 20000",
                  {u"bomb.jpg"_s, u"image/jpeg"_s,
                   test::withJpegFrameSize(test::encodeImage(test::markedImage(64, 64), "jpeg"), 20000, 20000)},
                  {std::nullopt, UploadErrorCode::TooLarge}};
    // Thirty bytes are too few to tell the dimensions, so they are reported as 0 x 0 and the file
    // goes on unchanged. This differs from the cut HEIC above, which cannot be sent without being
    // converted.
    const QByteArray whole = photo(test::markedImage(600, 400), 1);
    cases << Case{"truncated JPEG", {u"cut.jpg"_s, u"image/jpeg"_s, whole.left(30)},
                  {Step::Kept, {}, u"image/jpeg"_s, u"cut.jpg"_s, 0, 0, false, -1,
                   [](const QByteArray &original, const PreparedImage &p) { EXPECT_EQ(p.bytes, original); }}};
    // The cap of 1000 bytes is far below what this much noise takes even as a JPEG, so compression
    // cannot rescue it.
    cases << Case{"over the upload cap",
                  {u"noise.png"_s, u"image/png"_s, test::encodeImage(test::noiseImage(900, 700), "png")},
                  {std::nullopt, UploadErrorCode::TooLarge},
                  {.maxUploadBytes = 1000}};

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray original = c.picked.bytes;
        // A row without a step must throw; returning normally is recorded as a failure. There is
        // no result to compare, so the loop moves on.
        if (!c.expected.step) {
            try {
                prepareImage(codec, c.picked, c.options);
                ADD_FAILURE() << "prepared";
            } catch (const UploadError &error) {
                EXPECT_EQ(error.code(), c.expected.failure) << error.message().toStdString();
            }
            continue;
        }
        const PreparedImage p = prepareImage(codec, c.picked, c.options);
        EXPECT_EQ(p.step, *c.expected.step);
        EXPECT_EQ(p.mimeType, c.expected.mimeType);
        EXPECT_EQ(p.fileName, c.expected.fileName);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
        EXPECT_EQ(p.animationDropped, c.expected.animationDropped);
        // Only rewritten pictures are decoded, to show that the reported size is that of the
        // actual pixels and not just a calculation.
        if (p.step != Step::Kept && p.step != Step::AnimationKept) {
            const QImage image = decoded(p.bytes);
            EXPECT_EQ(image.size(), QSize(p.width, p.height));
            if (c.expected.redCorner >= 0) {
                EXPECT_EQ(test::redCorner(image), c.expected.redCorner);
            }
        }
        // Most rows set no check, and calling an empty std::function would throw.
        if (c.expected.check)
            c.expected.check(original, p);
    }
}

// Reads the same photo twice, with sharing off and on. Turning it off removes the position alone;
// the model and the sizes stay in the summary.
TEST(ImagePreparationTest, TheLocationTravelsInThePayloadOnlyWhenShared) {
    const QByteArray bytes = photo(test::markedImage(600, 400), 1);
    const auto hidden = photoExifSummary(bytes, 600, 400, false);
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden->gps);
    EXPECT_EQ(hidden->model, u"Pearl 12"_s);
    EXPECT_EQ(hidden->width, 600);
    EXPECT_EQ(hidden->bytes, bytes.size());
    const auto shared = photoExifSummary(bytes, 600, 400, true);
    // Both levels are tested before the position is read, since the summary and its position are
    // each optional.
    ASSERT_TRUE(shared && shared->gps);
    EXPECT_NEAR(shared->gps->lat, 35.66, 1e-6);
    // No EXIF at all: no block.
    EXPECT_FALSE(photoExifSummary(test::encodeImage(test::markedImage(10, 10), "png"), 10, 10, true));
}

// The first row shows the rounding: the width of 1154.7 is cut to 1154, and the expected height
// matches that cut width, 865.5 cut to 865, where scaling it alone would give 866. A side is never
// less than 1, so 0 x 0 becomes 1 x 1, and 1 x 5,000,000 stays over the budget as it is.
TEST(ImagePreparationTest, PixelBudgetKeepsTheAspectRatio) {
    const struct {
        qint64 w, h, budget;
        Dimensions fitted;
    } cases[] = {{4032, 3024, 1'000'000, {1154, 865}}, {600, 400, 1'000'000, {600, 400}},
                 {100000, 1, 1'000'000, {100000, 1}}, {1, 5'000'000, 1'000'000, {1, 5000000}},
                 {0, 0, 1'000'000, {1, 1}}, {2100, 2000, 1'000'000, {1024, 975}}};
    for (const auto &c : cases)
        EXPECT_EQ(dimensionsWithinPixelBudget(c.w, c.h, c.budget), c.fitted) << c.w << "x" << c.h;
}

} // namespace
} // namespace plix
