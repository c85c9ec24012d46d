/*
 * Records one voice message at a time from the default microphone into an AAC file, while a second
 * reader of the device supplies the level. start() sets up both and a ticker that drives progress
 * and the length limit. A recording leaves through finish(), which either delivers the file once
 * the recorder has stopped or hands over to end(), which discards it. recording_ guards against
 * ending twice, and sendOnStop_ tells a stop that delivers from one that discards.
 */
#include "app/features/attachments/voice_recorder.h"

#include "core/http/app_activity.h"
#include "core/uploads/voice_rules.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtMultimedia/QAudioInput>
#include <QtMultimedia/QAudioSource>
#include <QtMultimedia/QMediaCaptureSession>
#include <QtMultimedia/QMediaDevices>
#include <QtMultimedia/QMediaFormat>
#include <QtMultimedia/QMediaRecorder>

using namespace Qt::StringLiterals;

namespace plix::app {
namespace {

constexpr qint64 kTickMs = 100;

// Six characters from 36, so two recordings begun in the same millisecond hardly share a file
// name.
QString randomSuffix() {
    static const QString letters = u"abcdefghijklmnopqrstuvwxyz0123456789"_s;
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += letters[int(QRandomGenerator::system()->bounded(letters.size()))];
    return suffix;
}

} // namespace

VoiceRecorder::VoiceRecorder(Clock &clock, AppActivity &activity, QString cacheFolder, QObject *parent)
    : QObject(parent), clock_(clock), cacheFolder_(std::move(cacheFolder)), ticker_(clock.createTimer(this)) {
    ticker_->setSingleShot(false);
    connect(ticker_.get(), &Timer::timeout, this, &VoiceRecorder::tick);
    // Hidden or minimized, or the session suspended: the recording is lost.
    connect(&activity, &AppActivity::activeChanged, this, [this](bool active) {
        if (!active && recording_)
            end(u"voice.interrupted"_s);
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationSuspended && recording_)
            end(u"voice.interrupted"_s);
    });
}

VoiceRecorder::~VoiceRecorder() {
    // Stopped first, so the recorder is no longer writing when the unfinished file is removed.
    if (recording_) {
        recorder_->stop();
        QFile::remove(path_);
    }
}

int VoiceRecorder::remainingMs() const {
    // Never below zero, although a tick may come a little after the limit.
    return int(std::max<qint64>(0, kVoiceMaxDurationMs - elapsedMs_));
}

bool VoiceRecorder::countingDown() const {
    return recording_ && remainingMs() <= kVoiceCountdownThresholdMs;
}

void VoiceRecorder::setCancelling(bool cancelling) {
    if (cancelling_ == cancelling)
        return;
    cancelling_ = cancelling;
    emit stateChanged();
}

void VoiceRecorder::start() {
    if (recording_)
        return;
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        emit failed(u"voice.noMicrophone"_s);
        return;
    }
    QDir().mkpath(cacheFolder_);
    // Gives names such as voice-1700000000000-k3x9ab.m4a. Wall time serves just the name; the
    // length is measured on the monotonic clock.
    path_ = QDir(cacheFolder_).filePath(u"voice-%1-%2.m4a"_s.arg(clock_.wallMs()).arg(randomSuffix()));
    session_ = std::make_unique<QMediaCaptureSession>();
    input_ = std::make_unique<QAudioInput>(device);
    recorder_ = std::make_unique<QMediaRecorder>();
    // The session does not own its input and recorder, so they are kept in members for as long as
    // it uses them.
    session_->setAudioInput(input_.get());
    session_->setRecorder(recorder_.get());
    QMediaFormat format(QMediaFormat::MPEG4);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    recorder_->setMediaFormat(format);
    recorder_->setQuality(QMediaRecorder::HighQuality);
    recorder_->setAudioChannelCount(1);
    recorder_->setOutputLocation(QUrl::fromLocalFile(path_));
    connect(recorder_.get(), &QMediaRecorder::errorOccurred, this, [this] {
        if (recording_)
            end(u"voice.failed"_s);
    });
    connect(recorder_.get(), &QMediaRecorder::recorderStateChanged, this, [this](QMediaRecorder::RecorderState state) {
        // Stopping may complete after finish() has returned, and the file is announced when the
        // recorder reports it stopped. Discarded recordings stop with sendOnStop_ unset and are
        // not announced.
        if (state != QMediaRecorder::StoppedState || !sendOnStop_)
            return;
        sendOnStop_ = false;
        emit recorded(path_, int(elapsedMs_));
    });
    // The level comes from a second, light reader of the same device.
    QAudioFormat meterFormat;
    meterFormat.setSampleRate(16000);
    meterFormat.setChannelCount(1);
    meterFormat.setSampleFormat(QAudioFormat::Int16);
    meter_ = std::make_unique<QAudioSource>(device, meterFormat);
    meterDevice_ = meter_->start();
    if (meterDevice_)
        connect(meterDevice_.data(), &QIODevice::readyRead, this, &VoiceRecorder::readLevel);
    recorder_->record();
    recording_ = true;
    cancelling_ = false;
    // Monotonic, so a change of the system time does not alter the measured length.
    startedAt_ = clock_.monotonicMs();
    elapsedMs_ = 0;
    ticker_->start(kTickMs);
    emit stateChanged();
    emit progressed();
}

void VoiceRecorder::readLevel() {
    if (!meterDevice_)
        return;
    const QByteArray pcm = meterDevice_->readAll();
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    int peak = 0;
    // Two bytes make a sample, and an odd last byte is left out. Widening to int first lets -32768
    // become 32768.
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    // A peak of 16384 gives about 0.5; the minimum is needed because 32768 / 32767 is slightly
    // above 1.
    level_ = std::min(1.0, peak / 32767.0);
}

void VoiceRecorder::tick() {
    elapsedMs_ = clock_.monotonicMs() - startedAt_;
    emit progressed();
    // The limit ends the recording like a normal release, so it is delivered unless cancelling is
    // set.
    if (elapsedMs_ >= kVoiceMaxDurationMs)
        finish(false);
}

void VoiceRecorder::stopMeter() {
    // Also ends the ticks, so no progress follows a finished recording.
    ticker_->stop();
    if (meter_)
        meter_->stop();
    level_ = 0;
}

void VoiceRecorder::end(const QString &failureKey) {
    // Cleared before the recorder stops, so an error or a state change raised by stopping cannot
    // end the recording again or announce the file.
    recording_ = false;
    stopMeter();
    sendOnStop_ = false;
    if (recorder_)
        recorder_->stop();
    QFile::remove(path_);
    emit stateChanged();
    // An empty key means the user cancelled, which is not reported as a failure.
    if (!failureKey.isEmpty())
        emit failed(failureKey);
}

void VoiceRecorder::finish(bool cancel) {
    if (!recording_)
        return;
    // Measured afresh, since the last tick can be 100 ms old, and capped at the limit: ending 40
    // ms past it still reports the limit.
    elapsedMs_ = std::min(kVoiceMaxDurationMs, clock_.monotonicMs() - startedAt_);
    if (cancel || cancelling_) {
        end({});
        return;
    }
    if (elapsedMs_ < kVoiceMinDurationMs) {
        end(u"voice.tooShort"_s);
        return;
    }
    recording_ = false;
    stopMeter();
    // Set before stop(), because the stopped state may be signalled from within that call.
    sendOnStop_ = true;
    recorder_->stop();
    emit stateChanged();
}

} // namespace plix::app
