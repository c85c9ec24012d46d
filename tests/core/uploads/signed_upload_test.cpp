// Signed uploads against fake collaborators: the form, the storage address
// rules, failures, progress and the stall time-out on the manual clock.
#include "core/http/http_transport.h"
#include "core/time/manual_clock.h"
#include "core/uploads/signed_upload.h"
#include "core/uploads/storage_address.h"
#include "core/uploads/upload_error.h"
#include "support/await.h"
#include "upload_fakes.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Drives SignedUploader step by step, with the signature, the storage answer and the time all in
// the test's hands. start() begins an upload, the fake signature comes back at once, and the form
// is then recorded in storage.posts, where it waits. A test calls posted() before it touches
// posts[0], then resolves or rejects the answer and awaits the task. Tests that upload several
// times clear the posts in between, so that index 0 is the current one. The URL joining and file
// name rules are checked by direct calls, without an upload.
class SignedUploadTest : public ::testing::Test {
protected:
    test::FakeSignatures signatures;
    test::FakeStorage storage;
    ManualClock clock;
    // Declared after the three objects it is built from, so it is created last among them and
    // destroyed first.
    SignedUploader uploader{signatures, storage, clock};
    QList<double> progress;

    // Progress values gather in the fixture and are not cleared between uploads, so a test that
    // compares the list should upload once.
    QCoro::Task<UploadedFile> start(UploadSource source = photo(), AbortSignal signal = {}) {
        return uploader.upload(std::move(source), [this](double f) { progress << f; }, std::move(signal));
    }
    // The spaces around the name are there to be trimmed: both the signature request and the form
    // are expected to carry photo.jpg.
    static UploadSource photo() {
        return {.fileName = u" photo.jpg "_s, .mimeType = u"image/jpeg"_s, .bytes = "jpeg-bytes",
                .conversationId = u"c1"_s};
    }
    // Lets the uploader reach its post.
    bool posted(qsizetype count = 1) {
        // This limit is real time, two seconds, and does not depend on the manual clock.
        return test::waitUntil([&] { return storage.posts.size() >= count; }, 2000);
    }
    // Returns the code of the expected UploadError. Another exception type escapes and fails the
    // test, and a success is recorded as a failure before Unknown is returned.
    static UploadErrorCode codeOf(QCoro::Task<UploadedFile> &&task) {
        try {
            test::await(std::move(task));
        } catch (const UploadError &error) {
            return error.code();
        }
        ADD_FAILURE() << "no UploadError";
        return UploadErrorCode::Unknown;
    }
};

TEST_F(SignedUploadTest, PostsTheSignedFieldsInOrderThenTheFileAndAnswersWhereTheObjectIs) {
    auto task = start();
    ASSERT_TRUE(posted());
    const StorageFormPost &post = storage.posts[0]->post;
    EXPECT_EQ(post.url, QUrl(u"https://storage.example.test/"_s));
    QList<QByteArray> names;
    for (const auto &field : post.fields)
        names << field.first;
    // Comparing the whole list checks the order and also that no further field is sent.
    EXPECT_EQ(names, (QList<QByteArray>{"key", "policy", "OSSAccessKeyId", "signature", "success_action_status"}));
    // The key goes out exactly as it was signed, leading slash included. Just the URL built from
    // it has its slashes tidied.
    EXPECT_EQ(post.fields[0].second, "/message_image/u1/k1/photo.jpg");
    EXPECT_EQ(post.fields[2].second, "access-secret");
    EXPECT_EQ(post.fields[4].second, "200");
    EXPECT_EQ(post.fileName, u"photo.jpg"_s);
    EXPECT_EQ(post.fileBytes, "jpeg-bytes");
    ASSERT_EQ(signatures.asked.size(), 1);
    EXPECT_EQ(signatures.asked[0].fileName, u"photo.jpg"_s);
    EXPECT_EQ(signatures.asked[0].conversationId, u"c1"_s);

    // 50 of 100 reports 0.5 and the step back to 20 reports nothing. All bytes sent gives 0.99,
    // since the storage may still refuse the file; 1.0 comes after its answer.
    post.onProgress(50, 100);
    post.onProgress(20, 100); // never back
    post.onProgress(100, 100);
    storage.posts[0]->answer.resolve(StorageAnswer{200, "OK", {}});
    const UploadedFile file = test::await(std::move(task));
    EXPECT_EQ(file.url, u"https://storage.example.test/message_image/u1/k1/photo.jpg"_s);
    EXPECT_EQ(progress, (QList<double>{0.5, 0.99, 1.0}));
}

TEST_F(SignedUploadTest, ObjectUrlIsTheSignUrlOrHostAndKeyJoinedByOneSlash) {
    // Starts from the valid signature, so each case sets just the three fields that decide the
    // URL.
    StorageFormSignature signature = signatures.next;
    // Slashes at the end of the host and the start of the key are cut before one is put between
    // them. A sign URL is used as it stands, query included, and host and key then play no part.
    const struct {
        QString host, key;
        std::optional<QString> signUrl;
        QString url;
    } cases[] = {
        {u"https://s.test//"_s, u"//a/b.jpg"_s, std::nullopt, u"https://s.test/a/b.jpg"_s},
        {u"https://s.test"_s, u"a.jpg"_s, std::nullopt, u"https://s.test/a.jpg"_s},
        {u"https://s.test"_s, u"a.jpg"_s, u"https://cdn.test/a.jpg?sig=1"_s, u"https://cdn.test/a.jpg?sig=1"_s},
    };
    for (const auto &c : cases) {
        signature.host = c.host;
        signature.objectKey = c.key;
        signature.signUrl = c.signUrl;
        EXPECT_EQ(storedObjectUrl(signature), c.url) << c.host.toStdString();
    }
}

TEST_F(SignedUploadTest, StorageAddressesOtherThanHttpsOrLoopbackHttpAreRefusedBeforeAnyPost) {
    const struct {
        QString host;
        bool allowed;
    } cases[] = {
        {u"https://storage.example.test"_s, true},   {u"http://127.0.0.1:9000"_s, true},
        {u"http://localhost:9000/"_s, true},         {u"http://[::1]:9000"_s, true},
        {u"http://storage.example.test"_s, false},   {u"http://10.0.0.5"_s, false},
        {u"file:///etc/passwd"_s, false},            {u"ftp://storage.example.test"_s, false},
        {u"https://user:pw@storage.example.test"_s, false}, {u"storage.example.test"_s, false},
    };
    for (const auto &c : cases) {
        signatures.next.host = c.host;
        storage.posts.clear();
        auto task = start();
        if (c.allowed) {
            EXPECT_TRUE(posted()) << c.host.toStdString();
            // The allowed upload must be answered, or awaiting its task would not end.
            storage.posts[0]->answer.resolve(StorageAnswer{200, "OK", {}});
            test::await(std::move(task));
        } else {
            EXPECT_EQ(codeOf(std::move(task)), UploadErrorCode::SignatureFailed) << c.host.toStdString();
            // The empty list shows that the refusal came before the form, with its signature
            // fields, was handed to the storage.
            EXPECT_TRUE(storage.posts.isEmpty()) << c.host.toStdString();
        }
    }
    // A read URL is held to the same rule.
    signatures.next.host = u"https://storage.example.test"_s;
    // The host is valid again here, so the refusal can come from the sign URL alone.
    signatures.next.signUrl = u"file:///home/user/.ssh/id_rsa"_s;
    EXPECT_EQ(codeOf(start()), UploadErrorCode::SignatureFailed);
}

TEST_F(SignedUploadTest, FailuresAreNamedByWhereTheyHappened) {
    // Input first: nothing is asked for.
    UploadSource blank = photo();
    blank.fileName = u"  "_s;
    EXPECT_EQ(codeOf(start(blank)), UploadErrorCode::InvalidInput);
    UploadSource empty = photo();
    empty.bytes.clear();
    EXPECT_EQ(codeOf(start(empty)), UploadErrorCode::InvalidInput);
    // Covers both uploads above: bad input is refused before a signature is requested.
    EXPECT_TRUE(signatures.asked.isEmpty());

    // A network error while asking for the signature is reported as a signature failure, not as a
    // failed upload. The fake throws for as long as this is set, so it is reset below.
    signatures.failure = std::make_exception_ptr(NetworkError(u"down"_s));
    EXPECT_EQ(codeOf(start()), UploadErrorCode::SignatureFailed);
    signatures.failure = nullptr;

    // Status 413 has its own code, so a caller can tell a file that is too big from other
    // refusals.
    const struct {
        int status;
        UploadErrorCode code;
    } answers[] = {{403, UploadErrorCode::UploadFailed}, {413, UploadErrorCode::TooLarge},
                   {500, UploadErrorCode::UploadFailed}};
    for (const auto &a : answers) {
        storage.posts.clear();
        auto task = start();
        ASSERT_TRUE(posted());
        storage.posts[0]->answer.resolve(StorageAnswer{a.status, "Refused", "AccessDenied\r\nmore"});
        try {
            test::await(std::move(task));
            ADD_FAILURE() << a.status;
        } catch (const UploadError &error) {
            EXPECT_EQ(error.code(), a.code);
            EXPECT_EQ(error.httpStatus(), a.status);
            // The carriage return and the line feed each become a space, hence the two spaces
            // before "more". The message stays on one line whatever the storage sends.
            EXPECT_EQ(error.message(), u"Signed form upload failed: %1 Refused - AccessDenied  more"_s.arg(a.status));
        }
    }
    storage.posts.clear();
    auto lost = start();
    ASSERT_TRUE(posted());
    // The connection broke after the post began, so there is no status, but the code is the same
    // as for a refusal.
    storage.posts[0]->answer.reject(NetworkError(u"reset"_s));
    EXPECT_EQ(codeOf(std::move(lost)), UploadErrorCode::UploadFailed);
}

TEST_F(SignedUploadTest, AStalledConnectionEndsTheUploadWhileOneThatMovesDoesNot) {
    auto task = start();
    ASSERT_TRUE(posted());
    const StorageFormPost post = storage.posts[0]->post;
    // Progress keeps it alive past the stall time in total.
    for (int i = 1; i <= 3; ++i) {
        // Three steps of one millisecond under the limit add up to almost three limits, yet
        // nothing expires, because each progress call starts the wait again.
        clock.advance(SignedUploader::kStallTimeoutMs - 1);
        post.onProgress(i * 10, 100);
    }
    EXPECT_FALSE(post.signal.aborted());
    // A full limit with no progress since the last call. The timer runs inside advance(), so the
    // signal can be checked right after it.
    clock.advance(SignedUploader::kStallTimeoutMs);
    EXPECT_TRUE(post.signal.aborted());
    try {
        test::await(std::move(task));
        ADD_FAILURE() << "stalled upload succeeded";
    } catch (const UploadError &error) {
        // The uploader aborts the post itself here, but the caller must see a failed upload and
        // not an AbortError, which is kept for its own aborts.
        EXPECT_EQ(error.code(), UploadErrorCode::UploadFailed);
        EXPECT_EQ(error.message(), u"The storage connection stalled."_s);
    }
}

TEST_F(SignedUploadTest, AnAbortEndsTheUploadAtOnceAsAnAbort) {
    AbortController controller;
    auto task = start(photo(), controller.signal());
    ASSERT_TRUE(posted());
    controller.abort();
    // The caller's abort has to reach the signal given to the storage, or the transfer would go on
    // unseen.
    EXPECT_TRUE(storage.posts[0]->post.signal.aborted());
    EXPECT_THROW(test::await(std::move(task)), AbortError);

    // A signal that was aborted before the start must end the upload too, as no later abort will
    // come to wake it.
    AbortController early;
    early.abort();
    EXPECT_THROW(test::await(start(photo(), early.signal())), AbortError);
}

TEST_F(SignedUploadTest, FormFileNamesLoseWhatCouldBreakThePartHeader) {
    // Carriage returns, line feeds, quotes and backslashes are dropped, since they could end the
    // quoted name or begin a new header line. If nothing is left the name becomes "file". Letters
    // outside ASCII are kept.
    const struct {
        QString name, safe;
    } cases[] = {
        {u"a\r\nContent-Type: text/html\r\n.jpg"_s, u"aContent-Type: text/html.jpg"_s},
        {u"\"quoted\\\".png"_s, u"quoted.png"_s},
        {u"\r\n\""_s, u"file"_s},
        {u"café 写真.jpg"_s, u"café 写真.jpg"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(safeFormFileName(c.name), c.safe) << c.name.toStdString();
}

} // namespace
} // namespace plix
