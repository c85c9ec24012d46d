/*
 * Signs upload forms, then checks and stores the posted files on an HTTP server of its own and
 * serves them back. sign() packs key, expiry, size limit and access key id into a policy signed
 * with a key held in memory; store() checks a form against that policy alone, so no list of issued
 * forms is kept. Stored files live in the upload_objects table, shared with serve() and
 * hasObject(). listen() must come before sign(), because the signed answer carries the server's
 * port.
 */
#include "devserver/upload_storage.h"

#include "core/time/clock.h"
#include "devserver/api_error.h"
#include "devserver/crypto.h"
#include "devserver/database.h"
#include "devserver/http_connection.h"
#include "devserver/http_server.h"
#include "devserver/log.h"
#include "devserver/upload_form.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtSql/QSqlQuery>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

// store() compares the parts with this list by position and takes its length as the required
// count, so a change here changes which forms are accepted.
const QStringList kFormOrder = {u"key"_s, u"policy"_s, u"OSSAccessKeyId"_s, u"signature"_s,
                                u"success_action_status"_s, u"file"_s};

const QSet<QString> kScenes = {u"message_image"_s, u"message_video"_s, u"message_audio"_s, u"user_avatar"_s,
                               u"user_upload"_s,   u"onboarding"_s,    u"dock_image"_s,    u"moment_image"_s};

// The limit is written into the policy at signing. Each one must stay below kMaxObjectBytes, which
// bounds the whole form and not just the file.
qint64 sceneMaxBytes(const QString &scene) {
    if (scene == u"message_video"_s)
        return 50LL * 1024 * 1024;
    if (scene == u"message_image"_s)
        return 16LL * 1024 * 1024;
    return 10LL * 1024 * 1024;
}

// The last part of a key: what the name keeps of letters, digits, ".", "_" and "-".
QString keyName(const QString &fileName) {
    static const QRegularExpression unsafe(u"[^A-Za-z0-9._-]"_s);
    static const QRegularExpression dots(u"\\.{2,}"_s);
    // The steps build on each other: "../my cat.png" becomes ".._my_cat.png", then "._my_cat.png",
    // and loses its leading dot below. A "/" turns into "_", so the name cannot add a segment to
    // the key.
    QString name = QString(fileName).replace(unsafe, u"_"_s).replace(dots, u"."_s).left(64);
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    // A name of dots alone ends up empty here and becomes "file".
    return name.isEmpty() ? u"file"_s : name;
}

HttpResponse plain(int status, const QByteArray &text) {
    return HttpResponse{status, text, "text/plain"};
}

} // namespace

// The signing key is random for each instance, so forms signed by an earlier one fail the
// signature check.
UploadStorage::UploadStorage(Database &db, Clock &clock, QObject *parent)
    : QObject(parent), db_(db), clock_(clock), key_(crypto::randomBytes(32)) {
    ConnectionLimits limits;
    // 60 MiB leaves room for the form fields around the largest scene limit of 50 MiB.
    limits.maxBodyBytes = kMaxObjectBytes;
    server_ = new HttpServer(clock_, limits, this);
    server_->setRequestHandler([this](HttpConnection *c, const HttpRequest &r) { handle(c, r); });
    server_->setUpgradeHandler([](HttpConnection *c, const HttpRequest &) { c->respond(plain(404, "NoSuchKey")); });
}

UploadStorage::~UploadStorage() = default;

bool UploadStorage::listen(const QHostAddress &address) {
    address_ = address;
    // Port 0 lets the system pick a free port; origin() reads it back from the server.
    return server_->listen(address, 0);
}

QString UploadStorage::origin() const {
    // An IPv6 address needs brackets in a URL, or its colons would run into the port: "::1"
    // becomes "[::1]".
    const QString host = address_.protocol() == QAbstractSocket::IPv6Protocol ? u"["_s + address_.toString() + u"]"_s
                                                                               : address_.toString();
    return u"http://"_s + host + u":"_s + QString::number(server_->port());
}

QJsonObject UploadStorage::sign(const QString &userNo, const QString &scene, const QString &fileName) {
    if (!kScenes.contains(scene))
        throw ApiError::badRequest(u"Unknown upload scene."_s);
    if (fileName.trimmed().isEmpty())
        throw ApiError::badRequest(u"fileName is required."_s);
    // Tested after the arguments, so a bad scene or file name still gets its 400 while this switch
    // is on.
    if (switches_.signature == u"fail"_s)
        throw ApiError(500, 500, u"The upload could not be signed."_s);
    // The random token keeps two uploads of the same file name under different keys.
    const QString objectKey = scene + u"/"_s + userNo + u"/"_s + crypto::randomToken(12) + u"/"_s + keyName(fileName);
    const QString accessKeyId = u"dev-"_s + crypto::randomToken(9);
    const QJsonObject policy{{u"key"_s, objectKey},
                             {u"exp"_s, clock_.wallMs() + kSignatureTtlMs},
                             {u"max"_s, sceneMaxBytes(scene)},
                             {u"akid"_s, accessKeyId}};
    // The signature covers this encoded text and not the JSON, so store() can check the exact text
    // it receives before decoding it.
    const QByteArray policyText = crypto::base64UrlEncode(QJsonDocument(policy).toJson(QJsonDocument::Compact));
    QByteArray signature = crypto::base64UrlEncode(crypto::hmacSha256(key_, policyText));
    // 32 random bytes are as long as a real HMAC-SHA256, so the answer looks well formed and fails
    // only at store().
    if (switches_.signature == u"badSignature"_s)
        signature = crypto::base64UrlEncode(crypto::randomBytes(32));
    // "foreignHost" changes just this field; signUrl keeps the real origin.
    QJsonObject answer{{u"host"_s, switches_.signature == u"foreignHost"_s ? u"http://storage.example.com"_s : origin()},
                       {u"objectKey"_s, objectKey},
                       {u"policy"_s, QString::fromLatin1(policyText)},
                       {u"signature"_s, QString::fromLatin1(signature)},
                       {u"accessKeyId"_s, accessKeyId},
                       {u"signUrl"_s, origin() + u"/o/"_s + objectKey}};
    if (switches_.signature == u"malformed"_s)
        answer.remove(u"policy"_s);
    return answer;
}

bool UploadStorage::hasObject(const QString &objectKey) {
    return db_.scalar(u"SELECT COUNT(*) FROM upload_objects WHERE object_key = ?"_s, {objectKey}).toInt() > 0;
}

void UploadStorage::handle(HttpConnection *connection, const HttpRequest &request) {
    const bool post = request.method == "POST";
    if (post && switches_.storage == u"slow"_s && switches_.slowMs > 0) {
        // The client may leave during the wait, so the connection is held by a weak pointer, and
        // the request is copied into the lambda because the reference ends with this call. If the
        // connection is gone, nothing is stored. store() reads the switches when the timer fires,
        // not when the post arrived.
        QPointer<HttpConnection> alive(connection);
        Timer *timer = clock_.createTimer(this).release();
        connect(timer, &Timer::timeout, this, [this, timer, alive, request] {
            // Deletion waits for the event loop, since the timer is still emitting its signal
            // here.
            timer->deleteLater();
            if (alive)
                alive->respond(store(request));
        });
        timer->start(switches_.slowMs);
        return;
    }
    const HttpResponse response = post ? store(request) : request.method == "GET" ? serve(request)
                                                                                  : plain(405, "MethodNotAllowed");
    // Only the method and the status: the form's fields are secrets.
    log::info(u"storage "_s + QString::fromLatin1(request.method) + u" "_s + QString::number(response.status));
    connection->respond(response);
}

HttpResponse UploadStorage::store(const HttpRequest &request) {
    if (switches_.storage == u"403"_s)
        return plain(403, "AccessDenied");
    if (switches_.storage == u"413"_s)
        return plain(413, "EntityTooLarge");
    // The storage is another origin: the service's credentials must not reach it.
    if (!request.header("authorization").isEmpty() || !request.header("cookie").isEmpty())
        return plain(400, "CredentialsNotAccepted");
    const auto parts = parseMultipartForm(request.header("content-type"), request.body);
    // The count check keeps kFormOrder[i] in range below. Together with the name check it rules
    // out missing, extra and repeated fields, so each later lookup in the map finds its part.
    if (!parts || parts->size() != kFormOrder.size())
        return plain(400, "MalformedPOSTRequest");
    QMap<QString, FormPart> fields;
    for (qsizetype i = 0; i < parts->size(); ++i) {
        if (QString::fromLatin1(parts->at(i).name) != kFormOrder[i])
            return plain(400, "MalformedPOSTRequest");
        fields.insert(kFormOrder[i], parts->at(i));
    }
    const QByteArray policyText = fields[u"policy"_s].body;
    // Compared in constant time, so the duration does not show how much of the signature matched.
    if (!crypto::constantTimeEquals(fields[u"signature"_s].body,
                                    crypto::base64UrlEncode(crypto::hmacSha256(key_, policyText))))
        return plain(403, "SignatureDoesNotMatch");
    const auto decoded = crypto::base64UrlDecode(policyText);
    const QJsonObject policy = decoded ? QJsonDocument::fromJson(*decoded).object() : QJsonObject();
    const QString objectKey = QString::fromUtf8(fields[u"key"_s].body);
    // The form carries key and access key id in the open as well; they must equal the signed
    // values, or a form could store under a key it was not signed for.
    if (policy.value(u"key"_s).toString() != objectKey ||
        policy.value(u"akid"_s).toString() != QString::fromUtf8(fields[u"OSSAccessKeyId"_s].body))
        return plain(403, "AccessDenied");
    // The expiry moment itself counts as expired: a form signed at t is refused from t + 600000 ms
    // on.
    if (policy.value(u"exp"_s).toInteger() <= clock_.wallMs())
        return plain(403, "RequestExpired");
    const FormPart &file = fields[u"file"_s];
    if (file.fileName.isEmpty() || file.fileName.contains('\r') || file.fileName.contains('\n'))
        return plain(400, "MalformedPOSTRequest");
    // A file of exactly the limit passes: for a scene of 10 MiB, 10485760 bytes are stored and
    // 10485761 get 413.
    if (file.body.size() > policy.value(u"max"_s).toInteger())
        return plain(413, "EntityTooLarge");
    const QByteArray type = file.contentType.isEmpty() ? QByteArray("application/octet-stream") : file.contentType;
    db_.exec(u"INSERT OR REPLACE INTO upload_objects (object_key, content_type, bytes, created_at)"
             " VALUES (?, ?, ?, ?)"_s,
             {objectKey, QString::fromLatin1(type), file.body, clock_.wallMs()});
    // Just the exact text "200" yields 200; another value, such as "201", yields 204.
    return plain(fields[u"success_action_status"_s].body == "200" ? 200 : 204, {});
}

HttpResponse UploadStorage::serve(const HttpRequest &request) {
    if (!request.path.startsWith(u"/o/"_s))
        return plain(404, "NoSuchKey");
    // Dropping the first segment, "o", leaves the key as sign() built it: scene, user, token and
    // name joined by "/".
    const QString objectKey = request.segments.mid(1).join(u'/');
    auto query = db_.exec(u"SELECT content_type, bytes FROM upload_objects WHERE object_key = ?"_s, {objectKey});
    if (!query.next())
        return plain(404, "NoSuchKey");
    return HttpResponse{200, query.value(1).toByteArray(), query.value(0).toString().toLatin1()};
}

} // namespace plix::devserver
