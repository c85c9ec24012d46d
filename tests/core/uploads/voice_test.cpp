// Voice bubbles and voice-to-text: the width and label rules, and when a
// transcript is asked for, kept or given up on.
#include "core/env/api_response.h"
#include "core/storage/memory_key_value_store.h"
#include "core/uploads/voice_rules.h"
#include "core/uploads/voice_transcripts.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Checks two voice features without a network. The first test feeds fixed durations to the bubble
// width and label functions. The others drive a VoiceTranscripts whose fetch function is a lambda:
// it logs the message id in asked, then returns or throws what answers holds for that id, so a
// test fills answers first and afterwards reads known() and the size of asked. Automatic requests
// return nothing to wait on and need settle() before checks, while manual requests are awaited for
// their outcome.
TEST(VoiceRulesTest, BubbleWidthAndDurationLabel) {
    const struct {
        qint64 ms;
        int width;
        const char *label;
    } cases[] = {{0, 90, "0:00"},       {-5, 90, "0:00"},      {1, 90, "0:01"},      {999, 92, "0:01"},
                 {1000, 92, "0:01"},    {1001, 92, "0:02"},    {30'000, 153, "0:30"}, {60'000, 216, "1:00"},
                 {61'500, 216, "1:02"}, {300'000, 216, "5:00"}};
    // The widths fit 90 plus 2.1 per second, held at 216 from one minute on: 30 s gives 90 + 63 =
    // 153. Labels round up to whole seconds, so 1001 ms reads 0:02, and a negative duration counts
    // as zero.
    for (const auto &c : cases) {
        EXPECT_EQ(voiceBubbleWidth(c.ms), c.width) << c.ms;
        EXPECT_EQ(formatVoiceDuration(c.ms), QString::fromLatin1(c.label)) << c.ms;
    }
}

class VoiceTranscriptsTest : public ::testing::Test {
protected:
    MemoryKeyValueStore storage;
    QHash<QString, QString> answers; // by message id; "!" fails, "43101" refuses
    QStringList asked;
    // Declared last because its fetch function uses answers and asked and it is handed storage;
    // members are built in order and destroyed in reverse, so those outlive it.
    VoiceTranscripts transcripts{[this](QString id, AbortSignal) -> QCoro::Task<QString> {
                                     asked << id;
                                     // An id without an entry yields a null string, which then
                                     // counts as an empty transcript.
                                     const QString answer = answers.value(id);
                                     if (answer == u"!"_s)
                                         throw Error(u"Error"_s, u"down"_s);
                                     if (answer == u"43101"_s)
                                         throw ApiResponseError(43101, u"no"_s, {}, 403);
                                     co_return answer;
                                 },
                                 storage};

    // The condition is never true, so this waits out its whole limit of 20, giving pending
    // requests time to finish.
    void settle() { test::waitUntil([] { return false; }, 20); }
};

TEST_F(VoiceTranscriptsTest, AutomaticTranscriptsAreAskedOnceAndGivenUpOnEmptyOrFailure) {
    answers = {{u"m1"_s, u"  hello  "_s}, {u"m2"_s, u" "_s}, {u"m3"_s, u"!"_s}, {u"m4"_s, u"43101"_s}};
    int refusals = 0;
    QObject::connect(&transcripts, &VoiceTranscripts::refused, [&] { ++refusals; });
    for (const QString &id : {u"m1"_s, u"m2"_s, u"m3"_s, u"m4"_s})
        transcripts.autoTranscribe(id, std::nullopt, true);
    settle();
    EXPECT_EQ(transcripts.known(u"m1"_s), u"hello"_s);
    // A reply of blanks is empty once trimmed, so nothing is kept as known.
    EXPECT_FALSE(transcripts.known(u"m2"_s));
    // Only the 43101 reply for m4 raises the signal; the plain error for m3 stays silent.
    EXPECT_EQ(refusals, 1);
    // Known or given up: never asked again.
    for (const QString &id : {u"m1"_s, u"m2"_s, u"m3"_s, u"m4"_s})
        transcripts.autoTranscribe(id, std::nullopt, true);
    settle();
    EXPECT_EQ(asked.size(), 4);
    // Not allowed, no id, or a transcript already in the payload: no call.
    transcripts.autoTranscribe(u"m5"_s, std::nullopt, false);
    transcripts.autoTranscribe(QString(), std::nullopt, true);
    transcripts.autoTranscribe(u"m6"_s, u" from payload "_s, true);
    settle();
    EXPECT_EQ(asked.size(), 4);
    EXPECT_EQ(transcripts.known(u"m6"_s), u"from payload"_s);
}

TEST_F(VoiceTranscriptsTest, TheSettingIsOnUnlessStoredOffAndTurnsTheAutomaticPathOff) {
    // Nothing is stored yet, so this load shows the default.
    test::await(transcripts.load());
    EXPECT_TRUE(transcripts.autoEnabled());
    transcripts.setAutoEnabled(false);
    EXPECT_EQ(test::await(storage.get(VoiceTranscripts::kAutoSettingKey)), u"0"_s);
    answers = {{u"m1"_s, u"hello"_s}};
    transcripts.autoTranscribe(u"m1"_s, std::nullopt, true);
    settle();
    EXPECT_TRUE(asked.isEmpty());
    // A value that is not the stored "0" reads as on, even after the setting was switched off
    // above.
    test::await(storage.set(VoiceTranscripts::kAutoSettingKey, u"garbage"_s));
    test::await(transcripts.load());
    EXPECT_TRUE(transcripts.autoEnabled());
}

TEST_F(VoiceTranscriptsTest, AskingFromTheMenuTellsWhatHappenedAndDoesNotGiveUp) {
    using Outcome = VoiceTranscripts::Outcome;
    answers = {{u"empty"_s, u""_s}, {u"down"_s, u"!"_s}, {u"refused"_s, u"43101"_s}, {u"ok"_s, u"see you"_s}};
    EXPECT_EQ(test::await(transcripts.requestNow(u"empty"_s, std::nullopt)), Outcome::NoSpeech);
    EXPECT_EQ(test::await(transcripts.requestNow(u"down"_s, std::nullopt)), Outcome::Failed);
    EXPECT_EQ(test::await(transcripts.requestNow(u"refused"_s, std::nullopt)), Outcome::Refused);
    EXPECT_EQ(test::await(transcripts.requestNow(u"ok"_s, std::nullopt)), Outcome::Text);
    EXPECT_EQ(transcripts.known(u"ok"_s), u"see you"_s);
    // answers has no entry for this id, so a fetch would end in NoSpeech; Text shows the given
    // transcript was used.
    EXPECT_EQ(test::await(transcripts.requestNow(u"payload"_s, u"given"_s)), Outcome::Text);
    // A manual failure leaves the automatic path open.
    answers[u"down"_s] = u"later"_s;
    transcripts.autoTranscribe(u"down"_s, std::nullopt, true);
    settle();
    EXPECT_EQ(transcripts.known(u"down"_s), u"later"_s);
}

} // namespace
} // namespace plix
