// Video facts through QtMultimedia, over motion-JPEG files made here: size,
// duration and the thumbnail, and a file that is no video.
#include "app/features/attachments/video_probe.h"
#include "core/time/manual_clock.h"
#include "image_fixtures.h"
#include "support/await.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Writes small motion-JPEG files into a temporary folder, probes them by path and compares the
// facts with what was written; plain text under a video name and a probe that has run out of time
// take the same route. Each test owns a ManualClock, so the probe's time limit passes only when a
// test advances that clock.
TEST(VideoProbeTest, SizeDurationAndAThumbnailAtMost480Wide) {
    QTemporaryDir dir;
    ManualClock clock;
    const struct {
        int width, height;
        // 960 is twice the limit of 480, so both sides halve to 480x270; 320 is below it and keeps
        // its size.
        QSize thumbnail;
    } cases[] = {{320, 240, {320, 240}}, {960, 540, {480, 270}}};
    for (const auto &c : cases) {
        const QString path = dir.filePath(u"clip-%1.avi"_s.arg(c.width));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 20 frames at 10 a second last 20 / 10 = 2 s, hence the 2000 ms expected below.
        file.write(test::mjpegAvi(test::markedImage(c.width, c.height), 20, 10));
        // The probe gets a path, not this object, so the buffered bytes must reach the disk first.
        file.close();
        const app::VideoFacts facts = test::await(app::probeVideo(path, clock, {}));
        EXPECT_EQ(facts.width, c.width);
        EXPECT_EQ(facts.height, c.height);
        EXPECT_NEAR(double(facts.durationMs), 2000, 150) << c.width;
        const QImage thumbnail = QImage::fromData(facts.thumbnailJpeg, "JPEG");
        EXPECT_EQ(thumbnail.size(), c.thumbnail);
        EXPECT_EQ(test::redCorner(thumbnail), 0);
    }
}

TEST(VideoProbeTest, AFileThatIsNoVideoGivesNothingAndDoesNotHang) {
    QTemporaryDir dir;
    ManualClock clock;
    const QString path = dir.filePath(u"notes.mp4"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a video at all");
    file.close();
    const app::VideoFacts facts = test::await(app::probeVideo(path, clock, {}));
    EXPECT_EQ(facts.width, 0);
    EXPECT_TRUE(facts.thumbnailJpeg.isEmpty());
}

TEST(VideoProbeTest, GivesUpAfterItsTimeOnTheClock) {
    QTemporaryDir dir;
    ManualClock clock;
    const QString path = dir.filePath(u"clip.avi"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(test::mjpegAvi(test::markedImage(64, 48), 2, 10));
    file.close();
    auto probe = app::probeVideo(path, clock, {});
    // The probe has to be running before the clock moves, or the advance would not count against
    // its limit.
    clock.advance(app::kVideoProbeTimeoutMs);
    EXPECT_NO_THROW(test::await(std::move(probe), 2000));
}

} // namespace
} // namespace plix
