// A picked photo through preparation and upload against the local service:
// what the message payload carries and what the storage holds.
#include "app/features/attachments/attachment_preparer.h"
#include "app/features/attachments/qt_image_codec.h"
#include "core/http/app_http_client.h"
#include "core/http/qt_network_transport.h"
#include "core/time/manual_clock.h"
#include "core/uploads/jpeg_metadata.h"
#include "core/uploads/message_media.h"
#include "core/uploads/qt_storage_transport.h"
#include "image_fixtures.h"
#include "support/await.h"
#include "support/devserver_fixture.h"
#include "support/exif_fixture.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// A session with a fixed token, filled in after the sign-in. Refreshing changes nothing, so a
// refused token would stay refused.
class TokenSession final : public HttpSession {
public:
    QString token, user;
    QString accessToken() const override { return token; }
    QString userNo() const override { return user; }
    QCoro::Task<> refreshSession() override { co_return; }
};

// Puts the upload chain together by hand against a local server, without the app around it. The
// objects refer to one another, so SetUp builds them from the request context up to the media
// uploader. Members are destroyed in reverse order of declaration, which takes the users down
// before what they use; keep that order when adding one.
class UploadPipelineTest : public ::testing::Test {
protected:
    test::DevServerFixture server;
    QtNetworkTransport transport;
    QtStorageTransport storage;
    ManualClock clock;
    GroupRequestContext groupContext;
    AuthErrorHandler authErrors;
    NullAnalyticsSink analytics;
    TokenSession session;
    QString origin;
    std::unique_ptr<AccountGroupContext> groups;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<HttpUploadSignatureApi> signatures;
    std::unique_ptr<SignedUploader> uploader;
    std::unique_ptr<MessageMediaUploader> media;
    app::QtImageCodec codec;
    QThreadPool pool;
    QTemporaryDir files;
    bool shareLocation = false;

    // A fatal failure in here keeps the test body from running, so the tests can use the pointers
    // without checking them.
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        // Without the path only the scheme, host and port are left. The lambdas below read this
        // member when they are called, so it must not be changed during a test.
        origin = server.origin().toString(QUrl::RemovePath | QUrl::StripTrailingSlash);
        const test::SignedInUser user = server.signIn(u"ada@example.test"_s);
        ASSERT_FALSE(user.userNo.isEmpty());
        session.token = user.accessToken;
        session.user = user.userNo;
        groups = std::make_unique<AccountGroupContext>(groupContext, [this] { return origin; }, session);
        http = createAppHttpClient({.transport = &transport, .session = &session, .groups = groups.get(),
                                    .authErrorHandler = &authErrors, .analytics = &analytics, .clock = &clock,
                                    .apiBaseUrl = [this] { return origin; }});
        signatures = std::make_unique<HttpUploadSignatureApi>(*http);
        uploader = std::make_unique<SignedUploader>(*signatures, storage, clock);
        media = std::make_unique<MessageMediaUploader>(*uploader, clock);
    }

    // Writing a name again replaces the file. It is closed when the function returns, so its
    // content is complete before the path is used.
    QString write(const QString &name, const QByteArray &bytes) {
        const QString path = files.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // Uses a manager of its own and sends no token, so the address in the payload must be readable
    // as it stands.
    QByteArray fetch(const QString &url) {
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url)));
        test::waitUntil([reply] { return reply->isFinished(); });
        const QByteArray body = reply->readAll();
        // The manager is the reply's parent, so the reply has to go first, while the manager still
        // exists.
        delete reply;
        return body;
    }
};

TEST_F(UploadPipelineTest, APhotoIsStoredWithoutItsLocationAndItsPayloadNamesItUpright) {
    test::ExifFields fields;
    // Orientation 6 is a quarter turn: the stored 1600 x 800 is 800 x 1600 when upright, and
    // scaled down it is 707 x 1414.
    fields.orientation = 6;
    fields.model = "Pearl 12";
    fields.lat = QList<double>{35, 39, 36};
    fields.lng = QList<double>{139, 42, 0};
    const QByteArray picked = test::withSegments(test::encodeImage(test::markedImage(1600, 800), "jpeg"),
                                                 {test::exifSegment(fields)});
    // Runs the whole way once for each setting. Only the payload may differ between the two; the
    // stored file must have no position in either.
    for (const bool share : {false, true}) {
        shareLocation = share;
        app::AppAttachmentPreparer preparer(codec, pool, clock, [this] { return shareLocation; });
        const QString path = write(u"harbour.jpg"_s, picked);
        // Preparation works on a copy in memory: the path still names the picked file, while the
        // bytes to upload are in prepared.file.
        PreparedAttachment prepared = test::await(preparer.prepare(AttachmentKind::Image, path, {}));
        EXPECT_EQ(prepared.localPath, path);
        const QJsonObject payload = test::await(media->upload(prepared, {}, u"cm-1"_s, {}, {}));
        const QJsonObject image = payload[u"image"_s].toObject();
        EXPECT_EQ(image[u"width"_s].toInt(), 707) << share;
        EXPECT_EQ(image[u"height"_s].toInt(), 1414);
        EXPECT_EQ(image[u"exif"_s][u"model"_s].toString(), u"Pearl 12"_s);
        // The payload describes the photo as it was taken, so it still says 6 although the
        // uploaded picture has already been turned.
        EXPECT_EQ(image[u"exif"_s][u"orientation"_s].toInt(), 6);
        EXPECT_EQ(image[u"exif"_s].toObject().contains(u"gps"_s), share);
        const QByteArray stored = fetch(image[u"url"_s].toString());
        // Compared with the prepared bytes, not the picked ones: nothing may change between
        // preparation and storage.
        EXPECT_EQ(stored, prepared.file.bytes);
        EXPECT_FALSE(readJpegExif(stored).gps);
        EXPECT_TRUE(image[u"objectKey"_s].toString().endsWith(u"/harbour.jpg"_s));
    }
}

TEST_F(UploadPipelineTest, AVoiceRecordingGoesUpUnderTheMessageIdAsAudio) {
    app::AppAttachmentPreparer preparer(codec, pool, clock, [] { return false; });
    // The content is not real audio. It has to come back unchanged at the end, so nothing on the
    // way may decode or rewrite it.
    const QString path = write(u"voice-1-abcdef.m4a"_s, QByteArray(4096, 'a'));
    PreparedAttachment prepared = test::await(preparer.prepare(AttachmentKind::Voice, path, {}));
    // The test sets the duration itself after preparation, and the payload must carry that value.
    prepared.durationMs = 3200;
    const QJsonObject payload = test::await(media->upload(prepared, {}, u"cm-voice"_s, {}, {}));
    const QJsonObject audio = payload[u"audio"_s].toObject();
    EXPECT_EQ(audio[u"durationMs"_s].toInt(), 3200);
    EXPECT_TRUE(audio[u"objectKey"_s].toString().startsWith(u"message_audio/"_s));
    // The key takes its name from the message id and only the extension from the recording, unlike
    // a photo's key, which ends in the file name.
    EXPECT_TRUE(audio[u"objectKey"_s].toString().endsWith(u"/cm-voice.m4a"_s));
    EXPECT_EQ(fetch(audio[u"url"_s].toString()), QByteArray(4096, 'a'));
}

} // namespace
} // namespace plix
