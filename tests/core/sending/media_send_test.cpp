// Media sends that upload their own file: the upload's state on the row, a
// failed or interrupted upload made again from the kept file under the same
// client message id, a completed one never repeated.

#include "core/messages/message_readers.h"
#include "core/sending/kept_media.h"
#include "core/sending/message_sender.h"
#include "core/sending/send_failure.h"
#include "core/uploads/message_media.h"
#include "core/uploads/signed_upload.h"
#include "../uploads/upload_fakes.h"
#include "sending_harness.h"
#include "support/await.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

const QString kAccount = u"https://api.test|u1"_s;
const QString kConversation = u"c1"_s;
const QByteArray kVoiceBytes = "voice-recording-bytes";

// Runs the real uploader classes over fake signatures and a fake storage, with kept files in a
// temporary folder. A test sends through the harness's sender, settles the pending work, answers
// the storage post by hand, and then looks at the row, the requests and the folder. Calling
// makeSender() again stands for a new process over the same kept state.
class MediaSendTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last: the folder is deleted after everything that works in
    // it.
    QTemporaryDir profile;
    FakeSignatures signatures;
    FakeStorage storage;
    SendingHarness h;
    std::unique_ptr<SignedUploader> signedUploader;
    std::unique_ptr<MessageMediaUploader> mediaUploader;
    std::unique_ptr<KeptMediaFiles> kept;

    void SetUp() override {
        ASSERT_TRUE(profile.isValid());
        signedUploader = std::make_unique<SignedUploader>(signatures, storage, h.clock);
        mediaUploader = std::make_unique<MessageMediaUploader>(*signedUploader, h.clock);
        kept = std::make_unique<KeptMediaFiles>(keptFolder());
        // The uploader and kept files are set before makeSender() so that the sender is built with
        // them. The harness gets plain pointers, and the fixture keeps ownership.
        h.uploader = mediaUploader.get();
        h.keptMedia = kept.get();
        h.makeSender();
        await(h.sender->setAccount(kAccount));
    }

    QString keptFolder() const { return profile.filePath(u"pending-media"_s); }

    // Every file kept for the account's sends.
    QStringList keptFiles() const {
        QStringList out;
        // Kept files lie one level down, in subfolders, and entryList does not descend by itself.
        // A folder that does not exist yet simply gives an empty list.
        for (const QFileInfo &dir : QDir(keptFolder()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            out << QDir(dir.filePath()).entryList(QDir::Files);
        return out;
    }

    // The recording is given as bytes in memory, without a file path, so any file found later was
    // written by the code under test. Returns the client message id.
    QString sendVoice(const QString &id = u"voice-1"_s) {
        PreparedAttachment voice;
        voice.kind = AttachmentKind::Voice;
        voice.file.bytes = kVoiceBytes;
        voice.durationMs = 3200;
        return h.sender->sendMedia(kConversation, voice, id);
    }

    // Answers the storage's latest post.
    void answerUpload(int status) {
        // A failed ASSERT leaves only this helper, and the calling test goes on. Only the newest
        // post is answered, so older ones left open stay unanswered.
        ASSERT_FALSE(storage.posts.isEmpty());
        storage.posts.last()->answer.resolve(StorageAnswer{status, status == 200 ? "OK" : "Forbidden", {}});
        h.settle();
    }

    PendingMessage only() const {
        const QList<PendingMessage> rows = h.pending();
        EXPECT_EQ(rows.size(), 1);
        // value(0) gives a default row when the list is empty, so a failed size check is reported
        // instead of crashing the test.
        return rows.value(0);
    }

    QList<SentRequest> sends() const { return h.requests; }
};

TEST_F(MediaSendTest, TheRowShowsTheUploadThenTheMessageLeavesBehindTheWaitingTextAndItsFileGoes) {
    h.sender->sendText(kConversation, u"listen"_s);
    const QString id = sendVoice();
    h.settle();
    // One request, although two sends were made: the voice message still waits for its upload.
    ASSERT_EQ(sends().size(), 1);
    EXPECT_EQ(sends()[0].texts(), QStringList{u"listen"_s}) << "the waiting text leaves first";
    // Cleared so that index 0 below is the voice message and not the text.
    h.requests.clear();
    ASSERT_EQ(storage.posts.size(), 1);
    EXPECT_EQ(only().state, PendingSendState::Uploading);
    EXPECT_EQ(only().echo.messageType, u"VOICE"_s);
    EXPECT_EQ(keptFiles().size(), 1) << "the prepared file is kept while the send is on its way";

    // The upload streams the kept copy, not the caller's bytes.
    QFile streamed(storage.posts[0]->post.filePath);
    ASSERT_TRUE(streamed.open(QIODevice::ReadOnly));
    EXPECT_EQ(streamed.readAll(), kVoiceBytes);

    storage.posts[0]->post.onProgress(40, 100);
    // Progress is a fraction, 40 of 100 bytes giving 0.4.
    EXPECT_DOUBLE_EQ(only().uploadProgress, 0.4);
    EXPECT_TRUE(sends().isEmpty()) << "nothing is sent before the upload completed";

    answerUpload(200);
    ASSERT_EQ(sends().size(), 1);
    EXPECT_EQ(sends()[0].ids(), QStringList{id});
    const QJsonObject audio = sends()[0].messages[0].value(u"payload"_s).toObject().value(u"audio"_s).toObject();
    EXPECT_EQ(audio.value(u"objectKey"_s).toString(), signatures.next.objectKey);
    EXPECT_EQ(audio.value(u"durationMs"_s).toInt(), 3200);
    // The sent JSON is put into a received-message record and given to the real reader, so the
    // payload written here cannot drift from the shape the reading side expects.
    ImMessage record;
    record.messageType = sends()[0].messages[0].value(u"messageType"_s).toString();
    record.displayPayload = sends()[0].messages[0].value(u"payload"_s).toObject();
    EXPECT_TRUE(messageVoice(record)) << "it reads as a voice message";
    EXPECT_TRUE(h.pending().isEmpty());
    EXPECT_TRUE(keptFiles().isEmpty()) << "accepted: its file goes";
}

TEST_F(MediaSendTest, AFailedUploadFailsTheRowAndEveryNewTryUploadsAgainUnderTheSameId) {
    const QString id = sendVoice();
    h.settle();
    // The signature fake has answered, but the storage refuses the post, so no message may be sent
    // and the row has to offer a retry.
    answerUpload(403);
    EXPECT_EQ(only().state, PendingSendState::Failed);
    EXPECT_TRUE(only().retryable);
    EXPECT_EQ(only().failureKey, send_texts::kUploadFailed);
    EXPECT_TRUE(sends().isEmpty());
    EXPECT_TRUE(h.toasts.isEmpty()) << "a passing failure shows on its row only";

    // The storage may recover by itself: the send tries again after the back-off.
    h.clock.advance(1000);
    h.settle();
    ASSERT_EQ(storage.posts.size(), 2);
    EXPECT_EQ(only().state, PendingSendState::Uploading);
    answerUpload(403);

    // The user's retry uploads again too, then the message leaves once.
    EXPECT_TRUE(h.sender->retry(id));
    h.settle();
    ASSERT_EQ(storage.posts.size(), 3);
    answerUpload(200);
    // A minute gives any retry timer left over from the two failures time to fire. The count stays
    // at 3, and the message is stored once.
    h.clock.advance(60'000);
    h.settle();
    EXPECT_EQ(storage.posts.size(), 3) << "a completed upload is not made again";
    EXPECT_EQ(h.storedIds(), QStringList{id});
    EXPECT_TRUE(h.pending().isEmpty());
}

TEST_F(MediaSendTest, AHeldReferenceIsSentAgainUnlessTheServiceRefusedIt) {
    // `uploadsAfterRetry` counts all posts of the round, the first upload included: 1 means the
    // reference was reused, 2 that the file went up again.
    struct Case {
        int status;
        int code;
        qsizetype uploadsAfterRetry;
    };
    // 503 passes (the same reference goes again); a 400 of the service's own
    // may be the reference it refused: the retry uploads the kept file again.
    for (const Case &c : {Case{503, 50300, 1}, Case{400, 40000, 2}}) {
        SCOPED_TRACE(c.status);
        storage.posts.clear();
        h.requests.clear();
        // The fault answers the message request, not the upload, so the row fails while already
        // holding a completed upload's reference. It captures the loop's case by reference and is
        // cleared before the round ends.
        h.fault = [&c](const SentRequest &) { return std::optional(SendingHarness::error(c.status, c.code)); };
        const QString id = sendVoice(u"voice-%1"_s.arg(c.status));
        h.settle();
        answerUpload(200);
        ASSERT_EQ(only().state, PendingSendState::Failed);
        h.fault = nullptr;
        h.sender->retry(id);
        h.settle();
        // Only the 400 round has a second post to answer. In the 503 round the latest post is the
        // first one, which has its answer already.
        if (storage.posts.size() > 1)
            answerUpload(200);
        EXPECT_EQ(storage.posts.size(), c.uploadsAfterRetry);
        EXPECT_EQ(h.requests.last().ids(), QStringList{id});
        EXPECT_TRUE(h.pending().isEmpty());
    }
    EXPECT_TRUE(keptFiles().isEmpty());
}

TEST_F(MediaSendTest, AComposedPhotoKeepsItsFileSoAReferenceTheServiceRefusedIsUploadedAgain) {
    PreparedAttachment photo;
    photo.kind = AttachmentKind::Image;
    photo.file = UploadSource{.fileName = u"harbour.jpg"_s, .mimeType = u"image/jpeg"_s, .bytes = "jpeg-bytes"};
    photo.width = 300;
    photo.height = 200;
    // `remote` is the reference of an upload made earlier, and `prepared` carries the bytes. The
    // first send uses only the reference, and the bytes are what a later upload can start from.
    const QJsonObject stale{{u"url"_s, u"https://storage.example.test/o/old"_s}, {u"objectKey"_s, u"old"_s}};
    h.fault = [](const SentRequest &) { return std::optional(SendingHarness::error(400, 40000)); };
    const QStringList ids = h.sender->sendComposed(
        kConversation, {},
        {PreparedMedia{.kind = PreparedMedia::Kind::Image, .remote = stale, .clientMessageId = u"photo-1"_s,
                       .prepared = photo}});
    h.settle();
    ASSERT_EQ(ids, QStringList{u"photo-1"_s});
    ASSERT_EQ(h.requests.size(), 1);
    EXPECT_EQ(h.requests[0].path, u"sendBatch"_s) << "uploaded in the tray, it goes in the batch";
    ASSERT_EQ(only().state, PendingSendState::Failed);
    // The file is kept even though nothing was uploaded by this send. Without it the retry would
    // have only the refused reference.
    EXPECT_EQ(keptFiles().size(), 1);
    EXPECT_TRUE(storage.posts.isEmpty());

    h.fault = nullptr;
    EXPECT_TRUE(h.sender->retry(u"photo-1"_s));
    h.settle();
    ASSERT_EQ(storage.posts.size(), 1) << "the refused reference is not sent again";
    answerUpload(200);
    const QJsonObject image = h.requests.last().messages[0].value(u"payload"_s).toObject().value(u"image"_s).toObject();
    EXPECT_EQ(h.requests.last().ids(), QStringList{u"photo-1"_s});
    // The new object key replaces "old", while the width still comes from the prepared photo.
    EXPECT_EQ(image.value(u"objectKey"_s).toString(), signatures.next.objectKey);
    EXPECT_EQ(image.value(u"width"_s).toInt(), 300);
    EXPECT_TRUE(h.pending().isEmpty());
    EXPECT_TRUE(keptFiles().isEmpty());
}

TEST_F(MediaSendTest, AProcessThatDiesMidUploadUploadsAgainAtTheNextStartAndNeverTwiceAfterIt) {
    const QString first = sendVoice(u"voice-a"_s);
    h.settle();
    ASSERT_EQ(storage.posts.size(), 1);
    // The process goes away with the upload under way.
    h.makeSender();
    await(h.sender->setAccount(kAccount));
    h.settle();
    ASSERT_EQ(storage.posts.size(), 2) << "the kept file is uploaded again";
    EXPECT_EQ(only().state, PendingSendState::Uploading);

    // This time the upload completes, and the process dies before the answer of the send.
    h.hold();
    answerUpload(200);
    ASSERT_EQ(h.transport.pending.size(), 1);
    h.makeSender();
    // Released only after the old sender was replaced, so that sender cannot take the answer and
    // finish the send itself.
    h.release();
    await(h.sender->setAccount(kAccount));
    h.settle();
    EXPECT_EQ(storage.posts.size(), 2) << "the completed upload is not made again";
    // Exactly one entry, although the send began under one sender and ended under another: both
    // use the same client message id.
    EXPECT_EQ(h.storedIds(), QStringList{first});
    EXPECT_TRUE(h.pending().isEmpty());
    EXPECT_TRUE(keptFiles().isEmpty());
}

TEST_F(MediaSendTest, CancelStopsTheUploadAndDropsTheSendWithItsFile) {
    const QString id = sendVoice();
    h.settle();
    ASSERT_EQ(storage.posts.size(), 1);
    // An id with no upload returns false and leaves the running one alone.
    EXPECT_FALSE(h.sender->cancelUpload(u"other"_s));
    EXPECT_TRUE(h.sender->cancelUpload(id));
    h.settle();
    // The storage request itself is told to stop, and it never gets an answer in this test.
    EXPECT_TRUE(storage.posts[0]->post.signal.aborted());
    EXPECT_TRUE(h.pending().isEmpty());
    EXPECT_TRUE(keptFiles().isEmpty());
    // A cancel must not count as a failed upload: after a minute no back-off has started another
    // one.
    h.clock.advance(60'000);
    h.settle();
    EXPECT_TRUE(sends().isEmpty());
    EXPECT_EQ(storage.posts.size(), 1);
}

TEST_F(MediaSendTest, ASendWhoseKeptFileIsGoneFailsForGoodAndLeftoversGoAtStart) {
    const QString id = sendVoice();
    h.settle();
    // The files are changed between makeSender() and setAccount(), because setAccount() is where
    // the new sender takes up the kept sends and clears leftovers.
    h.makeSender();
    for (const QFileInfo &dir : QDir(keptFolder()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir account(dir.filePath());
        for (const QString &name : account.entryList(QDir::Files))
            account.remove(name);
        // A file no kept send names (a crash between forgetting the send and removing it).
        QFile leftover(account.filePath(u"0123456789abcdef.media"_s));
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    }
    await(h.sender->setAccount(kAccount));
    h.settle();
    EXPECT_EQ(only().state, PendingSendState::Failed);
    // Without the file there is nothing to upload, so unlike a refused upload this row offers no
    // retry and can only be discarded. The post count of 1 is the upload from before the restart.
    EXPECT_FALSE(only().retryable);
    EXPECT_EQ(only().failureKey, send_texts::kMediaGone);
    EXPECT_EQ(storage.posts.size(), 1);
    EXPECT_TRUE(keptFiles().isEmpty()) << "the leftover went at start";
    EXPECT_TRUE(h.sender->discard(id));
}

TEST_F(MediaSendTest, KeptFilesStayWhileTheKeptSendsCannotBeRead) {
    sendVoice();
    h.settle();
    h.makeSender();
    // This is the harness's storage for the kept sends, not the fixture's `storage` that receives
    // uploads. It fails only after the send was written and before the new sender reads it.
    h.storage.setFailure(u"disk unreadable"_s);
    await(h.sender->setAccount(kAccount));
    h.settle();
    // An unreadable list must not be taken for an empty one: the cleanup would then see this file
    // as a leftover and delete the only copy of the recording.
    EXPECT_EQ(keptFiles().size(), 1) << "it may be the file of a send that could not be read";
    h.storage.setFailure(std::nullopt);
}

} // namespace
