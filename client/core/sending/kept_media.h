#pragma once

// The prepared file of a media send, kept in the profile from the moment the
// send is created until the service accepted it or the user dropped it, so
// that an upload that failed, was stopped or died with the process starts
// again from it, and under the same client message id.

#include "core/uploads/message_media.h"

#include <QtCore/QJsonObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace plix {

// What the send needs besides the files to make the upload again. The files'
// names are derived from the account and the client message id, never read
// from storage.
struct KeptMedia {
    AttachmentKind kind = AttachmentKind::Image;
    QString fileName;
    QString mimeType;
    int width = 0;
    int height = 0;
    qint64 durationMs = 0;
    QJsonObject exif;
    bool hasThumbnail = false;
};

QJsonObject writeKeptMedia(const KeptMedia &media);
std::optional<KeptMedia> readKeptMedia(const QJsonValue &value);

class KeptMediaFiles {
public:
    // `folder`: the profile's folder for them (made 0700 on first use).
    explicit KeptMediaFiles(QString folder);

    // Copies the prepared file (and a video's thumbnail) for the send; throws
    // Error "MediaKeepError" when it cannot be written.
    KeptMedia keep(const QString &account, const QString &clientMessageId, const PreparedAttachment &prepared);
    // The attachment to upload again, streamed from the kept file; throws
    // Error "MediaKeepError" when the file is gone.
    PreparedAttachment restore(const QString &account, const QString &clientMessageId, const KeptMedia &media) const;
    void remove(const QString &account, const QString &clientMessageId);
    // Drops the account's files of sends no longer kept (left by a crash
    // between forgetting a send and removing its files).
    void keepOnly(const QString &account, const QSet<QString> &clientMessageIds);

private:
    QString accountFolder(const QString &account) const;
    QString filePath(const QString &account, const QString &clientMessageId, QStringView suffix) const;

    QString folder_;
};

} // namespace plix
