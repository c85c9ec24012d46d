/*
 * Posts a signed form to storage as multipart data and returns the status, reason and a bounded
 * part of the answer body. post() hands the form to the network manager and suspends on one
 * Deferred, resolved when the reply finishes or is destroyed. Meanwhile signal handlers collect
 * the body, report progress and react to an abort. On resuming it checks for an abort, a vanished
 * reply and a missing HTTP status, in that order. An HTTP error status is returned as an answer,
 * not thrown.
 */
#include "core/uploads/qt_storage_transport.h"

#include "core/async/deferred.h"
#include "core/http/http_transport.h"

#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtNetwork/QHttpMultiPart>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <memory>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

QHttpPart textPart(const QByteArray &name, const QByteArray &value) {
    QHttpPart part;
    part.setRawHeader("Content-Disposition", "form-data; name=\"" + name + '"');
    part.setBody(value);
    return part;
}

// Builds the form; the file part streams from disk when a path is given.
// The multipart object owns the file.
std::unique_ptr<QHttpMultiPart> buildForm(const StorageFormPost &post) {
    auto form = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : post.fields)
        form->append(textPart(name, value));
    QHttpPart file;
    file.setRawHeader("Content-Disposition",
                      "form-data; name=\"file\"; filename=\"" + safeFormFileName(post.fileName).toUtf8() + '"');
    file.setRawHeader("Content-Type", post.mimeType.toLatin1());
    if (post.filePath.isEmpty()) {
        file.setBody(post.fileBytes);
    } else {
        // Parented to the form, so the open file lives as long as the form that reads from it, and
        // both are freed if opening fails.
        auto *device = new QFile(post.filePath, form.get());
        if (!device->open(QIODevice::ReadOnly))
            throw NetworkError(u"The file to upload cannot be read"_s);
        file.setBodyDevice(device);
    }
    // Appended last because form-post storage expects the signed fields ahead of the file content.
    form->append(file);
    return form;
}

// Releases the reply on every way out of post(). deleteLater() is used because the coroutine may
// be resumed from inside one of the reply's own signals.
struct ReplyRelease {
    QPointer<QNetworkReply> reply;
    ~ReplyRelease() {
        if (reply)
            reply->deleteLater();
    }
};

} // namespace

// Drops the characters that could end the quoted file name or its header line: a"b.jpg becomes
// ab.jpg, and a name made only of such characters becomes "file".
QString safeFormFileName(const QString &name) {
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        if (c != u'\r' && c != u'\n' && c != u'"' && c != u'\\' && c != QChar(0))
            safe += c;
    }
    return safe.isEmpty() ? u"file"_s : safe;
}

QtStorageTransport::QtStorageTransport() {
    manager_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // The uploader keeps its own stall time-out.
    manager_.setTransferTimeout(0);
}

QCoro::Task<StorageAnswer> QtStorageTransport::post(StorageFormPost post) {
    post.signal.throwIfAborted();
    std::unique_ptr<QHttpMultiPart> form = buildForm(post);
    QNetworkRequest request(post.url);
    // Manual handling keeps stored cookies and cached credentials out of the request; the signed
    // form fields carry the authorisation.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    QPointer<QNetworkReply> reply = manager_.post(request, form.get());
    // The body is read while the request is being sent, so the form must live as long as the
    // reply. As its child it is deleted with it.
    form.release()->setParent(reply.data());
    const ReplyRelease release{reply};

    Deferred<> finished;
    QObject::connect(reply.data(), &QNetworkReply::finished, reply.data(), [finished]() mutable { finished.resolve(); });
    // Covers a reply deleted before it finishes, which would otherwise leave the coroutine
    // suspended. The Deferred is captured by value because this signal can also fire after post()
    // has ended.
    QObject::connect(reply.data(), &QObject::destroyed, reply.data(), [finished]() mutable { finished.resolve(); });
    bool aborted = false;
    const AbortSubscription onAbort = post.signal.subscribe([reply, &aborted] {
        // Set before abort(), which emits finished and can let the coroutine continue at once.
        aborted = true;
        if (reply)
            reply->abort();
    });
    QByteArray body;
    // Context object for the handlers that refer to body. Declared after body, it is destroyed
    // first and disconnects them while body still exists.
    const QObject frameScope;
    const auto progress = post.onProgress;
    QObject::connect(reply.data(), &QNetworkReply::uploadProgress, &frameScope, [progress](qint64 sent, qint64 total) {
        if (progress)
            progress(sent, total);
    });
    QObject::connect(reply.data(), &QNetworkReply::readyRead, &frameScope, [&body, reply, progress] {
        if (!reply)
            return;
        const QByteArray arrived = reply->readAll();
        // Bytes past the limit are read and discarded: with 16000 bytes held and 1000 arriving,
        // 384 are kept.
        body += arrived.left(std::max<qint64>(0, kMaxAnswerBytes - body.size()));
        if (progress)
            progress(-1, -1);
    });
    co_await finished;

    // Raises the signal's own reason instead of the network error that abort() leaves on the
    // reply.
    if (aborted)
        post.signal.throwIfAborted();
    if (!reply)
        throw NetworkError(u"The network transport was closed"_s);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means no HTTP answer came at all, as with a failed connection.
    if (!status.isValid())
        throw NetworkError(u"Storage upload failed (error %1)"_s.arg(int(reply->error())));
    const QByteArray rest = reply->readAll();
    body += rest.left(std::max<qint64>(0, kMaxAnswerBytes - body.size()));
    co_return StorageAnswer{status.toInt(), reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray(),
                            std::move(body)};
}

} // namespace plix
