// Preparing a 12-megapixel camera JPEG for upload with the real codec: time,
// and the resident memory the preparation adds at its peak.
#include "app/features/attachments/qt_image_codec.h"
#include "core/uploads/image_preparation.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtGui/QImage>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>

#include <benchmark/benchmark.h>

namespace {

// Smooth areas with some grain, about what a phone photo compresses to.
QByteArray cameraLikeJpeg() {
    QImage image(4032, 3024, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 4032, 3024);
    sky.setColorAt(0, QColor(40, 90, 160));
    sky.setColorAt(1, QColor(230, 200, 150));
    painter.fillRect(image.rect(), sky);
    // The fixed seed draws the same ellipses in every run, so the size of the JPEG and the work of
    // decoding it stay comparable.
    QRandomGenerator random(7);
    for (int i = 0; i < 4000; ++i) {
        painter.setPen(QColor::fromRgb(random.generate() & 0xFFFFFF));
        painter.drawEllipse(QPoint(random.bounded(4032), random.bounded(3024)), random.bounded(60), random.bounded(60));
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(92);
    writer.write(image);
    return bytes;
}

// Resident set now and at its peak since the last reset, in KiB.
qint64 statusKiB(const QByteArray &field) {
    // The field is passed with its colon: from "VmRSS:   51200 kB" the prefix is cut, trimming
    // leaves "51200 kB", and the first word gives 51200. An unreadable file or an absent field
    // gives 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Writing 5 to clear_refs makes the kernel set VmHWM back to the current resident size. Without it
// the peak would still hold earlier work, such as the bitmap drawn for the input: 4032 x 3024 x 4
// bytes, about 46.5 MiB.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void BM_PrepareTwelveMegapixelJpeg(benchmark::State &state) {
    const QByteArray jpeg = cameraLikeJpeg();
    const plix::app::QtImageCodec codec;
    qint64 peakGrowth = 0;
    qint64 outputBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeak();
        // Read after the reset, so that VmHWM minus this value is the growth during this one
        // preparation.
        const qint64 before = statusKiB("VmRSS:");
        state.ResumeTiming();
        plix::PreparedImage prepared = plix::prepareImage(codec, {QStringLiteral("IMG.jpg"), QStringLiteral("image/jpeg"), jpeg});
        state.PauseTiming();
        // The largest growth over the iterations is kept, and reading /proc stays outside the
        // timed part.
        peakGrowth = std::max(peakGrowth, statusKiB("VmHWM:") - before);
        outputBytes = prepared.bytes.size();
        benchmark::DoNotOptimize(prepared);
        state.ResumeTiming();
    }
    state.counters["input_MB"] = double(jpeg.size()) / (1024 * 1024);
    state.counters["output_KB"] = double(outputBytes) / 1024;
    state.counters["peak_MB"] = double(peakGrowth) / 1024;
}
BENCHMARK(BM_PrepareTwelveMegapixelJpeg)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
