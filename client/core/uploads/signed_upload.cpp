/*
 * Uploads one file in two steps: it requests a signed form, then posts that form with the file to
 * the storage host the form names. The addresses in the form are checked before any file data is
 * sent. During the post a stall timer runs, restarted by the transport's progress reports, and its
 * abort signal is joined with the caller's so that either ends the wait. Failures surface as
 * UploadError, except that an abort by the caller takes precedence over whatever error was raised.
 */
#include "core/uploads/signed_upload.h"

#include "core/async/deferred.h"
#include "core/text/trim.h"
#include "core/time/clock.h"
#include "core/uploads/storage_address.h"
#include "core/uploads/storage_transport.h"
#include "core/uploads/upload_error.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Restarted by every sign of life of the connection; aborts the post when
// none comes for the stall time.
struct StallWatch {
    AbortController stalled;
    std::unique_ptr<Timer> timer;
    // Highest fraction handed to the caller so far; lower or equal ones are dropped.
    double reported = 0;
};

// Moves the transport's result into a Deferred, so upload() can stop waiting on an abort even if
// the transport has not returned yet. The arguments are taken by value because this coroutine can
// outlast the caller's wait.
QCoro::Task<> relay(Deferred<StorageAnswer> outcome, QCoro::Task<StorageAnswer> task) {
    try {
        outcome.resolve(co_await std::move(task));
    } catch (...) {
        outcome.reject(std::current_exception());
    }
}

// Control characters of the storage's answer are not carried into a message.
QString answerExcerpt(const QByteArray &body) {
    // The cut is made in bytes, so a multi-byte character at the edge may decode to a replacement
    // character.
    QString text = QString::fromUtf8(body.left(200));
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    return text.trimmed();
}

} // namespace

SignedUploader::SignedUploader(UploadSignatureApi &signatures, StorageTransport &transport, Clock &clock)
    : signatures_(signatures), transport_(transport), clock_(clock) {}

QCoro::Task<UploadedFile> SignedUploader::upload(UploadSource source, UploadProgress progress, AbortSignal signal) {
    source.fileName = trim(source.fileName);
    if (source.fileName.isEmpty())
        throw UploadError(UploadErrorCode::InvalidInput, u"fileName is required."_s);
    if (source.bytes.isEmpty() && source.filePath.isEmpty())
        throw UploadError(UploadErrorCode::InvalidInput, u"fileUri is required."_s);
    if (signal.aborted())
        throw AbortError(u"Upload aborted."_s);

    StorageFormSignature form;
    try {
        auto request = signatures_.requestSignature(
            SignatureQuery{.scene = source.scene, .fileName = source.fileName, .conversationId = source.conversationId},
            signal);
        form = co_await std::move(request);
    } catch (...) {
        // Tested first, since a cancelled request would otherwise be reported as SignatureFailed.
        if (signal.aborted())
            throw AbortError(u"Upload aborted."_s);
        rethrowAsUploadError(std::current_exception(), UploadErrorCode::SignatureFailed);
    }
    // The signature can still arrive after an abort; this stops before anything is posted.
    if (signal.aborted())
        throw AbortError(u"Upload aborted."_s);
    const QUrl target = allowedStorageUrl(form.host);
    // Called only for its exception: the read URL ends up in the result, so it must meet the same
    // rule as the host.
    if (form.signUrl)
        allowedStorageUrl(*form.signUrl);

    auto watch = std::make_shared<StallWatch>();
    watch->timer = clock_.createTimer();
    // The watch owns the timer, so a strong reference held in the timer's own connection would
    // form a cycle and keep both alive.
    QObject::connect(watch->timer.get(), &Timer::timeout, watch->timer.get(), [weak = std::weak_ptr(watch)] {
        if (const auto alive = weak.lock())
            alive->stalled.abort(UploadError(UploadErrorCode::UploadFailed, u"The storage connection stalled."_s));
    });
    // Started before the post, so a connection that never opens runs into the time-out too.
    watch->timer->start(kStallTimeoutMs);
    const auto onProgress = [weak = std::weak_ptr(watch), progress](qint64 sent, qint64 total) {
        const auto alive = weak.lock();
        if (!alive || !alive->timer)
            return;
        alive->timer->start(kStallTimeoutMs);
        // Reports with negative sizes have already restarted the timer and carry no fraction. For
        // example, 50 of 200 reports 0.25, a later 40 of 200 is ignored, and 200 of 200 gives
        // 0.99.
        if (sent >= 0 && total > 0 && progress) {
            // The last step waits for the storage's answer.
            const double fraction = std::min(0.99, double(sent) / double(total));
            if (fraction > alive->reported) {
                alive->reported = fraction;
                progress(fraction);
            }
        }
    };
    const AbortSignal postSignal = anySignal(signal, watch->stalled.signal());
    StorageFormPost post{.url = target,
                         .fields = {{"key", form.objectKey.toUtf8()},
                                    {"policy", form.policy.toUtf8()},
                                    {"OSSAccessKeyId", form.accessKeyId.toUtf8()},
                                    {"signature", form.signature.toUtf8()},
                                    {"success_action_status", "200"}},
                         .fileName = source.fileName,
                         .mimeType = source.mimeType.isEmpty() ? u"application/octet-stream"_s : source.mimeType,
                         .fileBytes = std::move(source.bytes),
                         .filePath = source.filePath,
                         .onProgress = onProgress,
                         .signal = postSignal};
    Deferred<StorageAnswer> outcome;
    relay(outcome, transport_.post(std::move(post)));
    StorageAnswer answer;
    try {
        answer = co_await outcome.wait(postSignal);
    } catch (...) {
        // With the timer gone, a late progress report returns early and cannot restart the watch
        // or reach the caller.
        watch->timer.reset();
        if (signal.aborted())
            throw AbortError(u"Upload aborted."_s);
        // A stall also ends up here: the caller's signal is not aborted, so the watch's
        // UploadFailed error is what gets passed on.
        rethrowAsUploadError(std::current_exception(), UploadErrorCode::UploadFailed);
    }
    watch->timer.reset();
    if (answer.status < 200 || answer.status >= 300) {
        const auto code = answer.status == 413 ? UploadErrorCode::TooLarge : UploadErrorCode::UploadFailed;
        // Reason and excerpt are filled in by one arg() call, so a "%1" or "%3" inside the
        // storage's text is not taken for a placeholder.
        throw UploadError(code, u"Signed form upload failed: %1 %2 - %3"_s.arg(answer.status)
                                    .arg(QString::fromLatin1(answer.reason), answerExcerpt(answer.body)))
            .withHttpStatus(answer.status);
    }
    if (progress)
        progress(1.0);
    co_return UploadedFile{.url = storedObjectUrl(form), .host = form.host, .objectKey = form.objectKey};
}

} // namespace plix
