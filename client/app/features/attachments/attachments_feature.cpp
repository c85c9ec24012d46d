/*
 * Wires the media services of attachments together and gives the UI their settings and
 * voice-to-text. The constructor builds a chain from upload signatures through uploading to
 * preparing, which the open methods share with trays; recorders get the clock, the activity and
 * the same cache folder. Settings are read asynchronously after mount(), so the UI has to follow
 * the change signals rather than trust a first read. A transcript request runs as a coroutine: its
 * text arrives through a signal of transcripts_, its other outcomes as toasts.
 */
#include "app/features/attachments/attachments_feature.h"

#include "app/features/attachments/attachment_tray_view.h"
#include "app/features/attachments/file_chooser.h"
#include "app/features/attachments/voice_recorder.h"
#include "app/i18n/locale_store.h"
#include "app/nav/screen_view_model.h"
#include "app/overlays/toast_host.h"
#include "app/root/app_services.h"
#include "app/root/window_activity.h"
#include "core/session/session_http_stack.h"
#include "core/storage/key_value_store.h"
#include "core/uploads/voice_rules.h"

#include <QtCore/QDir>

using namespace Qt::StringLiterals;

namespace plix::app {

// Members are built in declaration order and later ones take references to earlier ones: uploader_
// gets signatures_ and storage_, media_ gets uploader_, preparer_ gets codec_. Keep that order in
// the header. The preparer's callback reads shareLocation_ when it is called, so a changed setting
// applies without a new preparer.
AttachmentsFeature::AttachmentsFeature(AppServices &services, QString profileDir)
    : services_(services), cacheFolder_(QDir(profileDir).filePath(u"media-cache"_s)),
      signatures_(services.session.http()), uploader_(signatures_, storage_, services.clock),
      media_(uploader_, services.clock), kept_(QDir(profileDir).filePath(u"pending-media"_s)),
      preparer_(codec_, *services.workPool, services.clock, [this] { return shareLocation_; }),
      actions_(services.session.http()),
      transcripts_([this](QString id, AbortSignal signal) { return actions_.transcribeVoiceMessage(id, signal); },
                   services.storage) {
    connect(&transcripts_, &VoiceTranscripts::transcriptChanged, this, [this](const QString &id, const QString &text) {
        // Raised before the signals go out, so a binding woken by them already reads the new
        // number.
        ++transcriptRevision_;
        emit transcriptChanged(id, text);
        emit transcriptsRevised();
    });
    connect(&transcripts_, &VoiceTranscripts::refused, this,
            [this] { services_.toasts.show(services_.locale.text(u"island.unsupported"_s)); });
}

AttachmentsFeature::~AttachmentsFeature() = default;

void AttachmentsFeature::mount() {
    // Not awaited: mount() returns while storage is still being read.
    loadSettings();
}

QCoro::Task<> AttachmentsFeature::loadSettings() {
    const AbortSignal signal = lifetime_.signal();
    auto transcriptSetting = transcripts_.load();
    co_await std::move(transcriptSetting);
    // The signal is a local of the coroutine, so it can be checked after the wait before any
    // member is touched.
    if (signal.aborted())
        co_return;
    emit autoTranscribeChanged();
    try {
        auto reading = services_.storage.get(kShareLocationKey);
        const std::optional<QString> value = co_await std::move(reading);
        if (signal.aborted())
            co_return;
        // Just the exact "1" that setSharePhotoLocation() writes turns this on; a missing value or
        // "0" means off.
        shareLocation_ = value == u"1"_s;
        emit sharePhotoLocationChanged();
    } catch (const StorageError &) {
        // Off stays off.
    }
}

void AttachmentsFeature::setSharePhotoLocation(bool share) {
    if (share == shareLocation_)
        return;
    shareLocation_ = share;
    services_.storage.set(kShareLocationKey, share ? u"1"_s : u"0"_s);
    emit sharePhotoLocationChanged();
}

void AttachmentsFeature::setAutoTranscribe(bool enabled) {
    if (enabled == transcripts_.autoEnabled())
        return;
    transcripts_.setAutoEnabled(enabled);
    emit autoTranscribeChanged();
}

AttachmentTrayView *AttachmentsFeature::openTray(QObject *screen) {
    return ownedByScreen(new AttachmentTrayView(preparer_, media_, services_.clock, services_.toasts, services_.locale,
                                                cacheFolder_),
                         screen);
}

VoiceRecorder *AttachmentsFeature::openRecorder(QObject *screen) {
    return ownedByScreen(new VoiceRecorder(services_.clock, services_.activity, cacheFolder_), screen);
}

FileChooser *AttachmentsFeature::openFileChooser(QObject *screen) {
    return ownedByScreen(new FileChooser, screen);
}

int AttachmentsFeature::voiceBubbleWidth(double durationMs) const {
    // The plix:: is needed: unqualified, the name would find this method instead of the free
    // function. The cast drops fractions, so 1999.7 counts as 1999 ms.
    return plix::voiceBubbleWidth(qint64(durationMs));
}

QString AttachmentsFeature::voiceDurationText(double durationMs) const {
    return formatVoiceDuration(qint64(durationMs));
}

QString AttachmentsFeature::transcript(const QString &messageId) const {
    return transcripts_.known(messageId).value_or(QString());
}

void AttachmentsFeature::transcribe(const QString &messageId, const QString &inPayload) {
    requestTranscript(messageId, inPayload);
}

// Takes its strings by value, because the caller's references may be gone once the coroutine has
// suspended.
QCoro::Task<> AttachmentsFeature::requestTranscript(QString messageId, QString inPayload) {
    const AbortSignal signal = lifetime_.signal();
    std::optional<QString> given;
    // An empty payload is passed on as "none given", not as an empty transcript.
    if (!inPayload.isEmpty())
        given = inPayload;
    VoiceTranscripts::Outcome outcome = VoiceTranscripts::Outcome::Failed;
    try {
        auto asking = transcripts_.requestNow(messageId, given);
        outcome = co_await std::move(asking);
    } catch (const AbortError &) {
        // An aborted request ends without a toast.
        co_return;
    }
    if (signal.aborted())
        co_return;
    switch (outcome) {
    // Nothing to show here: the text reaches the UI through transcriptChanged.
    case VoiceTranscripts::Outcome::Text:
        break;
    case VoiceTranscripts::Outcome::NoSpeech:
        services_.toasts.show(services_.locale.text(u"voice.noSpeech"_s));
        break;
    case VoiceTranscripts::Outcome::Refused:
        services_.toasts.show(services_.locale.text(u"island.unsupported"_s));
        break;
    case VoiceTranscripts::Outcome::Failed:
        services_.toasts.show(services_.locale.text(u"voice.transcribeFailed"_s));
        break;
    }
}

} // namespace plix::app
