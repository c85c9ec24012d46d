// Signed uploads on QtNetwork against a local plix-devserver and its storage.
#include "core/http/app_http_client.h"
#include "core/http/qt_network_transport.h"
#include "core/time/manual_clock.h"
#include "core/uploads/qt_storage_transport.h"
#include "core/uploads/signed_upload.h"
#include "core/uploads/upload_error.h"
#include "support/await.h"
#include "support/devserver_fixture.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Uploads real bytes over HTTP to a development server and checks what is stored, refused and
// reported. SetUp() starts the server, signs a user in and builds the HTTP client, from which the
// signature API is made. upload() then asks that API for a signature and posts the form to the
// storage. Tests change the server's behaviour through switchUploads() before an upload, and read
// the outcome from failure() or fetch(). KeptSignature can take the place of the HTTP API, to
// upload with a signature that has aged or been altered.
class TokenSession final : public HttpSession {
public:
    // Both stay empty until SetUp() has signed in, so no request that needs the user may be sent
    // before that.
    QString token, user;
    QString accessToken() const override { return token; }
    QString userNo() const override { return user; }
    // Does nothing, so a token the server rejects is not renewed and the failure reaches the test.
    QCoro::Task<> refreshSession() override { co_return; }
};

// Answers a signature fetched earlier, so a test can let it age first.
class KeptSignature final : public UploadSignatureApi {
public:
    StorageFormSignature kept;
    QCoro::Task<StorageFormSignature> requestSignature(SignatureQuery, AbortSignal) override {
        const StorageFormSignature copy = kept; // co_return of a member would move it out
        co_return copy;
    }
};

class UploadIntegrationTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last: the client objects below are gone before the server
    // is.
    test::DevServerFixture server;
    QtNetworkTransport transport;
    QtStorageTransport storage;
    // Nothing here advances this clock, so the uploader's stall timer cannot fire. The server
    // keeps its own time, which is moved separately.
    ManualClock clock;
    GroupRequestContext groupContext;
    AuthErrorHandler authErrors;
    NullAnalyticsSink analytics;
    TokenSession session;
    QString origin;
    // These three are made in SetUp(), each from the one before or from the members above. Being
    // destroyed in reverse, the signature API goes before the client it refers to.
    std::unique_ptr<AccountGroupContext> groups;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<HttpUploadSignatureApi> signatures;

    void SetUp() override {
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so tests can take a
        // running server for granted.
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        // Leaves scheme, host and port, the base to which API paths are added.
        origin = server.origin().toString(QUrl::RemovePath | QUrl::StripTrailingSlash);
        const test::SignedInUser user = server.signIn(u"ada@example.test"_s);
        ASSERT_FALSE(user.userNo.isEmpty());
        session.token = user.accessToken;
        session.user = user.userNo;
        // The lambda reads origin when it is called, through this, so the fixture must outlive the
        // object.
        groups = std::make_unique<AccountGroupContext>(groupContext, [this] { return origin; }, session);
        http = createAppHttpClient({.transport = &transport,
                                    .session = &session,
                                    .groups = groups.get(),
                                    .authErrorHandler = &authErrors,
                                    .analytics = &analytics,
                                    .clock = &clock,
                                    .apiBaseUrl = [this] { return origin; }});
        signatures = std::make_unique<HttpUploadSignatureApi>(*http);
    }

    // A switch stays in force for later uploads, so a test sets it back to ok before a step that
    // needs normal behaviour.
    void switchUploads(const QJsonObject &switches) {
        const test::DevResponse answer = server.dev("POST", u"/__dev/uploads"_s, switches);
        // In a helper this ends the helper alone; the test goes on with the failure recorded.
        ASSERT_EQ(answer.httpStatus, 200) << answer.message().toStdString();
    }

    QCoro::Task<UploadedFile> upload(UploadSignatureApi &api, QByteArray bytes = "\xFF\xD8\xFF photo") {
        // Held in the coroutine's frame, so the uploader lives until its task is done. The api is
        // taken by reference and must outlive the returned task.
        auto uploader = std::make_shared<SignedUploader>(api, storage, clock);
        UploadSource source{.fileName = u"photo.jpg"_s, .mimeType = u"image/jpeg"_s, .bytes = std::move(bytes)};
        auto task = uploader->upload(std::move(source));
        co_return co_await std::move(task);
    }

    // Hands the whole error back, so that a test can check code, status and message together. If
    // the upload succeeds, a failure is recorded and Unknown is returned.
    UploadError failure(QCoro::Task<UploadedFile> &&task) {
        try {
            test::await(std::move(task));
        } catch (const UploadError &error) {
            return error;
        }
        ADD_FAILURE() << "the upload did not fail";
        return UploadError(UploadErrorCode::Unknown, {});
    }

    // A plain GET without the session's token, so it shows that the URL works by itself. After a
    // time-out the body is short or empty and the comparison in the test fails.
    QByteArray fetch(const QString &url) {
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url)));
        test::waitUntil([reply] { return reply->isFinished(); });
        const QByteArray body = reply->readAll();
        delete reply;
        return body;
    }
};

TEST_F(UploadIntegrationTest, AnUploadedFileIsStoredUnderItsKeyAndServedBackByItsUrl) {
    // 307203 bytes: the three that begin a JPEG and 300 KiB of filler, so the check goes beyond a
    // tiny body.
    const QByteArray bytes = QByteArray(300 * 1024, 'x').prepend("\xFF\xD8\xFF");
    const UploadedFile file = test::await(upload(*signatures, bytes));
    EXPECT_TRUE(file.objectKey.startsWith(u"message_image/"_s + session.user + u"/"_s)) << file.objectKey.toStdString();
    // Plain http is accepted here because the storage is on the loopback address.
    EXPECT_TRUE(file.url.startsWith(u"http://127.0.0.1:"_s)) << file.url.toStdString();
    EXPECT_EQ(fetch(file.url), bytes);
    // The service's log holds nothing of the form.
    const QByteArray log = server.output();
    EXPECT_FALSE(log.contains("policy")) << log.toStdString();
    EXPECT_FALSE(log.contains("dev-"));
}

TEST_F(UploadIntegrationTest, TheStorageRefusesABadOrExpiredSignature) {
    // The server hands out a signature that looks complete, so the client posts it and the refusal
    // comes from the storage, with a status.
    switchUploads({{u"signature"_s, u"badSignature"_s}});
    UploadError bad = failure(upload(*signatures));
    EXPECT_EQ(bad.code(), UploadErrorCode::UploadFailed);
    EXPECT_EQ(bad.httpStatus(), 403);
    EXPECT_TRUE(bad.message().contains(u"SignatureDoesNotMatch"_s)) << bad.message().toStdString();

    switchUploads({{u"signature"_s, u"ok"_s}});
    KeptSignature aged;
    // Fetched while valid and kept, because a normal upload would ask for a fresh one and never
    // present an old one.
    aged.kept = test::await(signatures->requestSignature({.fileName = u"photo.jpg"_s}, {}));
    // Moves the server's time by 660000 ms, eleven minutes, which is past the life of the kept
    // signature. The client's clock stays where it is.
    ASSERT_TRUE(server.advanceClock(11 * 60 * 1000));
    UploadError expired = failure(upload(aged));
    EXPECT_EQ(expired.httpStatus(), 403);
    EXPECT_TRUE(expired.message().contains(u"RequestExpired"_s)) << expired.message().toStdString();

    // A form signed for one key does not store another.
    aged.kept = test::await(signatures->requestSignature({.fileName = u"photo.jpg"_s}, {}));
    // The signature was fetched again after the clock moved, so it has not expired and the changed
    // key is the sole reason for the 403.
    aged.kept.objectKey += u"-other"_s;
    EXPECT_EQ(failure(upload(aged)).httpStatus(), 403);
}

TEST_F(UploadIntegrationTest, UnusableSignaturesFailBeforeAnythingIsPosted) {
    // Both cases end in the same code, so the exact message is what tells a response with missing
    // fields from a storage address that is refused.
    const struct {
        const char *mode;
        QString message;
    } cases[] = {
        {"malformed", u"Upload signature response is missing required fields."_s},
        {"foreignHost", u"The storage address is not allowed."_s},
    };
    for (const auto &c : cases) {
        switchUploads({{u"signature"_s, QString::fromLatin1(c.mode)}});
        const UploadError error = failure(upload(*signatures));
        EXPECT_EQ(error.code(), UploadErrorCode::SignatureFailed) << c.mode;
        EXPECT_EQ(error.message(), c.message) << c.mode;
    }
    // Here the signature request itself fails, and the caller sees the same code as for an
    // unusable answer.
    switchUploads({{u"signature"_s, u"fail"_s}});
    EXPECT_EQ(failure(upload(*signatures)).code(), UploadErrorCode::SignatureFailed);
}

TEST_F(UploadIntegrationTest, StorageRefusalsAndSizeLimitsReachTheCaller) {
    // The signature is still good in these cases; the switch makes the storage answer with the
    // given status.
    switchUploads({{u"storage"_s, u"403"_s}});
    EXPECT_EQ(failure(upload(*signatures)).code(), UploadErrorCode::UploadFailed);
    switchUploads({{u"storage"_s, u"413"_s}});
    EXPECT_EQ(failure(upload(*signatures)).code(), UploadErrorCode::TooLarge);
    // Above the scene's limit the storage itself says no.
    switchUploads({{u"storage"_s, u"ok"_s}});
    // One byte over 16 MiB, 16777217 in all. The storage switch is back on ok, so this refusal
    // comes from the size and not from a forced 413.
    const UploadError tooLarge = failure(upload(*signatures, QByteArray(16 * 1024 * 1024 + 1, 'x')));
    EXPECT_EQ(tooLarge.code(), UploadErrorCode::TooLarge);
}

} // namespace
} // namespace plix
