// The composer's attachments over fake preparation and upload: limits, the
// states of each item, remove, retry and the wait on send.
#include "core/uploads/composer_media.h"
#include "core/uploads/upload_error.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Each call waits until the test settles it.
class FakePreparer final : public AttachmentPreparer {
public:
    // A second prepare() for the same path replaces the entry, and settle() takes the entry out. A
    // path that shows up again after it was settled therefore means a new preparation has begun,
    // which the retry test waits for.
    QHash<QString, Deferred<PreparedAttachment>> pending; // by path
    QCoro::Task<PreparedAttachment> prepare(AttachmentKind kind, QString path, AbortSignal signal) override {
        Deferred<PreparedAttachment> ready;
        // The map gets a copy while the coroutine waits on the local one, so this relies on copies
        // of a Deferred sharing one result.
        pending.insert(path, ready);
        PreparedAttachment prepared = co_await ready.wait(signal);
        // The test settles with a width and height alone, so kind and path are filled in here from
        // the arguments.
        prepared.kind = kind;
        prepared.localPath = path;
        co_return prepared;
    }
    // Call it after prepare() has run for the path: take() on a missing key hands back a fresh
    // Deferred that nobody waits on, and the item would stay in Preparing.
    void settle(const QString &path, int width = 40, int height = 30) {
        pending.take(path).resolve(PreparedAttachment{.width = width, .height = height});
    }
};

// Records each upload and leaves it suspended until the test resolves or rejects its answer, so a
// test can look at the states in between.
class FakeUploader final : public AttachmentUploader {
public:
    struct Call {
        QString path, clientMessageId;
        UploadProgress progress;
        Deferred<QJsonObject> answer;
        AbortSignal signal;
    };
    QList<std::shared_ptr<Call>> calls;
    QCoro::Task<QJsonObject> upload(PreparedAttachment attachment, QString, QString clientMessageId,
                                    UploadProgress progress, AbortSignal signal) override {
        // Shared between the list and the suspended coroutine, so a Call stays valid in both while
        // the list grows.
        auto call = std::make_shared<Call>(Call{attachment.localPath, clientMessageId, progress, {}, signal});
        calls << call;
        co_return co_await call->answer.wait(signal);
    }
    // Searches from the newest call back, because a retry uploads the same path again and the
    // earlier call is already settled. Null when the path was never uploaded.
    std::shared_ptr<Call> last(const QString &path) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if ((*it)->path == path)
                return *it;
        }
        return nullptr;
    }
};

class ComposerMediaTest : public ::testing::Test {
protected:
    FakePreparer preparer;
    FakeUploader uploader;
    // Counts up for the id generator below, which gives cm-1, cm-2 and so on. It stands before
    // media, as do the two fakes, because media is built from them and must be destroyed first.
    int ids = 0;
    ComposerMedia media{preparer, uploader, [this] { return u"cm-%1"_s.arg(++ids); }};

    void SetUp() override { media.setConversation(u"c1"_s); }
    // Makes paths such as img0, img1. A second batch in one test needs another prefix, or its
    // paths would repeat and lookups by path would hit the wrong item.
    static QList<ComposerMedia::Picked> images(int count, const QString &prefix = u"img"_s) {
        QList<ComposerMedia::Picked> files;
        for (int i = 0; i < count; ++i)
            files << ComposerMedia::Picked{AttachmentKind::Image, prefix + QString::number(i), 1000};
        return files;
    }
    static ComposerMedia::Picked video(const QString &path, qint64 bytes = 1000) {
        return {AttachmentKind::Video, path, bytes};
    }
    // Prepares and uploads one item to the end.
    void finish(const QString &path) {
        // Taken before settling, so that the wait below sees this item's new call even when
        // earlier uploads are already in the list.
        const qsizetype before = uploader.calls.size();
        preparer.settle(path);
        ASSERT_TRUE(test::waitUntil([&] { return uploader.calls.size() > before; }, 2000));
        // The path doubles as the URL, which lets a test tell from a payload which item it belongs
        // to.
        uploader.last(path)->answer.resolve(QJsonObject{{u"image"_s, QJsonObject{{u"url"_s, path}}}});
        ASSERT_TRUE(test::waitUntil([&] { return status(path) == ComposerMedia::Status::Ready; }, 2000));
    }
    // An unknown path reads as Failed, so waiting for Ready cannot succeed on an item that is not
    // there.
    ComposerMedia::Status status(const QString &path) const {
        for (const auto &item : media.items()) {
            if (item.localPath == path)
                return item.status;
        }
        return ComposerMedia::Status::Failed;
    }
};

TEST_F(ComposerMediaTest, LimitsFillTheSlotsAndCountTheRest) {
    // In Total mode images and videos share nine slots: 5 + 2 + 3 files make 10, so 9 go in and 1
    // overflows. In Split mode nine images and one video fit side by side, and the second video
    // overflows. A file above the size limit counts as too large, not as overflow, and takes no
    // slot from the file after it.
    const struct {
        ComposerMedia::Mode mode;
        QList<ComposerMedia::Picked> files;
        int added, overflow, tooLarge;
    } cases[] = {
        {ComposerMedia::Mode::Total, images(10), 9, 1, 0},
        {ComposerMedia::Mode::Total, images(5) << video(u"v1"_s) << video(u"v2"_s) << images(3, u"more"_s), 9, 1, 0},
        {ComposerMedia::Mode::Split, images(9) << video(u"v1"_s) << video(u"v2"_s), 10, 1, 0},
        {ComposerMedia::Mode::Split, QList{video(u"huge"_s, ComposerMedia::kVideoMaxBytes + 1), video(u"v"_s)}, 1, 0, 1},
    };
    int conversation = 0;
    for (const auto &c : cases) {
        // A new conversation for each case empties the list, so the counts do not add up across
        // cases.
        media.setConversation(u"other-%1"_s.arg(++conversation), c.mode);
        const ComposerMedia::Added added = media.add(c.files);
        EXPECT_EQ(added.added, c.added) << conversation;
        EXPECT_EQ(added.overflow, c.overflow) << conversation;
        EXPECT_EQ(added.tooLarge, c.tooLarge) << conversation;
        EXPECT_EQ(media.items().size(), c.added);
    }
}

TEST_F(ComposerMediaTest, AnItemUploadsAtOnceWithProgressAndGivesItsPayloadOnSend) {
    media.add(images(2));
    ASSERT_EQ(media.items().size(), 2);
    // Checked without a wait: add() itself starts the preparation, and a preparing item already
    // counts as uploading.
    EXPECT_EQ(media.items()[0].status, ComposerMedia::Status::Preparing);
    EXPECT_TRUE(media.hasUploading());
    preparer.settle(u"img0"_s, 640, 480);
    ASSERT_TRUE(test::waitUntil([&] { return uploader.calls.size() == 1; }, 2000));
    EXPECT_EQ(media.items()[0].status, ComposerMedia::Status::Uploading);
    EXPECT_EQ(media.items()[0].width, 640);
    // The item's id travels as the client message id, which ties the upload to its item.
    EXPECT_EQ(uploader.calls[0]->clientMessageId, media.items()[0].id);
    uploader.calls[0]->progress(0.4);
    EXPECT_DOUBLE_EQ(media.items()[0].progress, 0.4);

    // Started while img0 is uploading and img1 is still being prepared, so the send has to wait
    // for both.
    auto send = media.ensureAllUploaded();
    uploader.calls[0]->answer.resolve(QJsonObject{{u"image"_s, QJsonObject{{u"url"_s, u"u0"_s}}}});
    finish(u"img1"_s);
    const QList<QJsonObject> payloads = test::await(std::move(send));
    ASSERT_EQ(payloads.size(), 2);
    // Payloads follow the order of the items: u0 was answered for img0, and finish() used the path
    // img1 as the second URL.
    EXPECT_EQ(payloads[0][u"image"_s][u"url"_s].toString(), u"u0"_s);
    EXPECT_EQ(payloads[1][u"image"_s][u"url"_s].toString(), u"img1"_s);
    EXPECT_FALSE(media.hasUploading());
}

TEST_F(ComposerMediaTest, RemovingStopsTheUploadAndChangesAPendingSend) {
    media.add(images(2));
    preparer.settle(u"img0"_s);
    ASSERT_TRUE(test::waitUntil([&] { return uploader.calls.size() == 1; }, 2000));
    // The send must be pending before the removal, since the change of the list under it is what
    // makes it fail.
    auto send = media.ensureAllUploaded();
    media.remove(media.items()[0].id);
    EXPECT_TRUE(uploader.calls[0]->signal.aborted());
    EXPECT_EQ(media.items().size(), 1);
    try {
        test::await(std::move(send));
        ADD_FAILURE() << "send went ahead";
    } catch (const Error &error) {
        EXPECT_EQ(error.message(), u"Attachments changed while preparing send"_s);
    }
    // Another conversation starts empty and stops what ran.
    media.setConversation(u"c2"_s);
    EXPECT_TRUE(media.items().isEmpty());
    // contains() comes first because operator[] on a non-const QHash would insert an entry for a
    // missing path.
    EXPECT_FALSE(preparer.pending.contains(u"img1"_s) && !preparer.pending[u"img1"_s].isSettled() &&
                 media.hasUploading());
}

TEST_F(ComposerMediaTest, AFailedUploadIsRetriedOnceOnSendThenFailsTheSend) {
    media.add({video(u"clip"_s)});
    preparer.settle(u"clip"_s);
    ASSERT_TRUE(test::waitUntil([&] { return uploader.calls.size() == 1; }, 2000));
    uploader.calls[0]->answer.reject(UploadError(UploadErrorCode::UploadFailed, u"refused"_s));
    ASSERT_TRUE(test::waitUntil([&] { return media.items()[0].status == ComposerMedia::Status::Failed; }, 2000));
    EXPECT_EQ(media.items()[0].failure, UploadErrorCode::UploadFailed);

    // The send finds the item failed and starts it over from preparation, so the path appears in
    // pending again.
    auto send = media.ensureAllUploaded();
    ASSERT_TRUE(test::waitUntil([&] { return preparer.pending.contains(u"clip"_s); }, 2000));
    preparer.settle(u"clip"_s);
    ASSERT_TRUE(test::waitUntil([&] { return uploader.calls.size() == 2; }, 2000));
    // The second refusal uses up the send's one retry. The error that reaches the caller names the
    // kind of attachment, not the upload's own code.
    uploader.calls[1]->answer.reject(UploadError(UploadErrorCode::TooLarge, u"too large"_s));
    try {
        test::await(std::move(send));
        ADD_FAILURE() << "send went ahead";
    } catch (const ComposerUploadError &error) {
        EXPECT_EQ(error.kind(), AttachmentKind::Video);
        EXPECT_EQ(error.message(), u"Composer video upload failed before send."_s);
    }
    // The user's own retry starts it again.
    media.retry(media.items()[0].id);
    EXPECT_EQ(media.items()[0].status, ComposerMedia::Status::Preparing);
    finish(u"clip"_s);
}

} // namespace
} // namespace plix
