#pragma once

#include "app/features/attachments/attachment_preparer.h"
#include "app/features/attachments/qt_image_codec.h"
#include "app/root/feature.h"
#include "core/async/lifetime.h"
#include "core/im/im_message_actions_api.h"
#include "core/sending/kept_media.h"
#include "core/uploads/message_media.h"
#include "core/uploads/qt_storage_transport.h"
#include "core/uploads/signed_upload.h"
#include "core/uploads/upload_signature.h"
#include "core/uploads/voice_transcripts.h"

#include <QtCore/QObject>

namespace plix::app {

class AttachmentTrayView;
class FileChooser;
class VoiceRecorder;
struct AppServices;

// Photos, videos and voice messages: preparing and uploading them, the
// composer's tray, the voice recorder, and voice-to-text. The sending flow
// takes preparer() and mediaUploader(), or a tray's media().
class AttachmentsFeature final : public QObject, public Feature {
    Q_OBJECT
    Q_PROPERTY(bool sharePhotoLocation READ sharePhotoLocation WRITE setSharePhotoLocation NOTIFY
                   sharePhotoLocationChanged)
    Q_PROPERTY(bool autoTranscribe READ autoTranscribe WRITE setAutoTranscribe NOTIFY autoTranscribeChanged)
    // Bumped whenever a transcript becomes known, for bindings on transcript().
    Q_PROPERTY(int transcriptRevision READ transcriptRevision NOTIFY transcriptsRevised)
public:
    static inline const QString kShareLocationKey = QStringLiteral("@plix/share_photo_location_v1");

    AttachmentsFeature(AppServices &services, QString profileDir);
    ~AttachmentsFeature() override;

    void mount() override;

    AttachmentPreparer &preparer() { return preparer_; }
    MessageMediaUploader &mediaUploader() { return media_; }
    // Where media sends keep their prepared files until the service took them.
    KeptMediaFiles &keptMedia() { return kept_; }
    VoiceTranscripts &transcripts() { return transcripts_; }

    // Off unless the user turned it on: a photo's location then goes along
    // in its message for every island member to see.
    bool sharePhotoLocation() const { return shareLocation_; }
    void setSharePhotoLocation(bool share);
    bool autoTranscribe() const { return transcripts_.autoEnabled(); }
    int transcriptRevision() const { return transcriptRevision_; }
    void setAutoTranscribe(bool enabled);

    Q_INVOKABLE plix::app::AttachmentTrayView *openTray(QObject *screen);
    Q_INVOKABLE plix::app::VoiceRecorder *openRecorder(QObject *screen);
    Q_INVOKABLE plix::app::FileChooser *openFileChooser(QObject *screen);
    Q_INVOKABLE int voiceBubbleWidth(double durationMs) const;
    Q_INVOKABLE QString voiceDurationText(double durationMs) const;
    // The transcript known for the message, or "".
    Q_INVOKABLE QString transcript(const QString &messageId) const;
    // "Voice to text" from the message menu; the answer comes as
    // transcriptChanged, or a toast.
    Q_INVOKABLE void transcribe(const QString &messageId, const QString &inPayload);

signals:
    void sharePhotoLocationChanged();
    void autoTranscribeChanged();
    void transcriptChanged(const QString &messageId, const QString &text);
    void transcriptsRevised();

private:
    QCoro::Task<> loadSettings();
    QCoro::Task<> requestTranscript(QString messageId, QString inPayload);

    AppServices &services_;
    QString cacheFolder_;
    QtImageCodec codec_;
    HttpUploadSignatureApi signatures_;
    QtStorageTransport storage_;
    SignedUploader uploader_;
    MessageMediaUploader media_;
    KeptMediaFiles kept_;
    AppAttachmentPreparer preparer_;
    ImMessageActionsApi actions_;
    VoiceTranscripts transcripts_;
    bool shareLocation_ = false;
    int transcriptRevision_ = 0;
    Lifetime lifetime_;
};

} // namespace plix::app
