#pragma once

#include "core/time/clock.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <memory>

QT_BEGIN_NAMESPACE
class QAudioInput;
class QAudioSource;
class QIODevice;
class QMediaCaptureSession;
class QMediaRecorder;
QT_END_NAMESPACE

namespace plix {
class AppActivity;
}

namespace plix::app {

// One voice recording at a time: mono AAC in an .m4a file in the media cache,
// a level meter, the five-minute limit, and a cancel when the window is
// hidden or minimized or the application is suspended (not on a mere focus
// change). QML drives it; the send is the caller's.
class VoiceRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool recording READ recording NOTIFY stateChanged)
    Q_PROPERTY(int elapsedMs READ elapsedMs NOTIFY progressed)
    Q_PROPERTY(qreal level READ level NOTIFY progressed)
    Q_PROPERTY(int remainingMs READ remainingMs NOTIFY progressed)
    Q_PROPERTY(bool countingDown READ countingDown NOTIFY progressed)
    Q_PROPERTY(bool cancelling READ cancelling WRITE setCancelling NOTIFY stateChanged)
public:
    VoiceRecorder(Clock &clock, AppActivity &activity, QString cacheFolder, QObject *parent = nullptr);
    ~VoiceRecorder() override;

    bool recording() const { return recording_; }
    int elapsedMs() const { return int(elapsedMs_); }
    qreal level() const { return level_; }
    int remainingMs() const;
    bool countingDown() const;
    bool cancelling() const { return cancelling_; }
    void setCancelling(bool cancelling);

    // No microphone: failed("voice.noMicrophone").
    Q_INVOKABLE void start();
    // Sends unless cancelled (or too short).
    Q_INVOKABLE void finish(bool cancel);

signals:
    void stateChanged();
    void progressed();
    void recorded(const QString &path, int durationMs);
    void failed(const QString &textKey); // "voice.noMicrophone", "voice.tooShort", "voice.interrupted", "voice.failed"

private:
    void tick();
    void stopMeter();
    void end(const QString &failureKey);
    void readLevel();

    Clock &clock_;
    QString cacheFolder_;
    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QAudioInput> input_;
    std::unique_ptr<QMediaRecorder> recorder_;
    std::unique_ptr<QAudioSource> meter_;
    QPointer<QIODevice> meterDevice_;
    std::unique_ptr<Timer> ticker_;
    QString path_;
    qint64 startedAt_ = 0;
    qint64 elapsedMs_ = 0;
    qreal level_ = 0;
    bool recording_ = false;
    bool cancelling_ = false;
    bool sendOnStop_ = false;
};

} // namespace plix::app
