// The voice recorder where no microphone is connected: a clear message, and
// nothing recorded or left behind.
#include "app/features/attachments/voice_recorder.h"
#include "app/root/window_activity.h"
#include "core/time/manual_clock.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtMultimedia/QAudioDevice>
#include <QtMultimedia/QMediaDevices>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Starts a recorder on a machine with no audio input and follows its two signals: one failure with
// a message key, and no recording even after a finish and a long stretch of clock time. Where an
// input exists the test skips itself.
TEST(VoiceRecorderTest, WithoutAMicrophoneItSaysSoAndRecordsNothing) {
    if (!QMediaDevices::defaultAudioInput().isNull())
        GTEST_SKIP() << "this machine has a microphone";
    ManualClock clock;
    app::WindowActivity activity;
    QTemporaryDir cache;
    app::VoiceRecorder recorder(clock, activity, cache.path());
    QSignalSpy failed(&recorder, &app::VoiceRecorder::failed);
    QSignalSpy recorded(&recorder, &app::VoiceRecorder::recorded);
    recorder.start();
    // No event loop runs in between, so the failure has to be signalled within start() itself.
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toString(), u"voice.noMicrophone"_s);
    EXPECT_FALSE(recorder.recording());
    recorder.finish(false);
    // 400 s pass at once, enough to bring out a timer or a late result left by the failed start.
    clock.advance(400'000);
    EXPECT_TRUE(recorded.isEmpty());
    EXPECT_TRUE(QDir(cache.path()).entryList(QDir::Files).isEmpty());
}

} // namespace
} // namespace plix
