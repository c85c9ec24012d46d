/*
 * Keeps a prepared attachment on disk under names hashed from the account and the client message
 * id, and rebuilds it for another upload. keep writes the media file and an optional thumbnail and
 * returns a KeptMedia, which writeKeptMedia and readKeptMedia turn to JSON and back. restore joins
 * that record with the files found by the same two ids, so the record holds no path. remove and
 * keepOnly delete files and leave records alone.
 */
#include "core/sending/kept_media.h"

#include "core/errors/error.h"
#include "core/schema/enums.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// 32 hexadecimal digits are the first 128 bits of the digest. The result has no separator or dot
// whatever the id holds, so it stays one path segment, and keepOnly can cut a file name at its
// first dot.
QString hashed(const QString &value) {
    return QString::fromLatin1(QCryptographicHash::hash(value.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

Error keepError(const QString &message) {
    return Error(u"MediaKeepError"_s, message);
}

void writeWhole(const QString &path, const QByteArray &bytes) {
    // QSaveFile writes to a temporary file and puts it under `path` only at commit, so a failed
    // open or a short write leaves an earlier file there as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw keepError(u"The media file could not be kept"_s);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

void copyWhole(const QString &from, const QString &to) {
    // Copied beside its place and renamed, so a kill never leaves half a file under the name.
    const QString partial = to + u".part"_s;
    // QFile::copy refuses to overwrite, so a leftover from an interrupted copy has to go first.
    QFile::remove(partial);
    if (!QFile::copy(from, partial)) {
        QFile::remove(partial);
        throw keepError(u"The media file could not be kept"_s);
    }
    QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner);
    // QFile::rename does not replace an existing file either. By now the copy is complete, so
    // `from` and `to` may be the same file, as when a restored attachment is kept again.
    QFile::remove(to);
    if (!QFile::rename(partial, to)) {
        QFile::remove(partial);
        throw keepError(u"The media file could not be kept"_s);
    }
}

constexpr QStringView kFileSuffix = u".media";
constexpr QStringView kThumbnailSuffix = u".thumb";

// These names are stored in the records. readKeptMedia refuses a record whose kind is not found
// here, so renaming an entry makes records written under the old name unreadable.
constexpr schema::EnumName<AttachmentKind> kKindNames[] = {
    {"image", AttachmentKind::Image},
    {"video", AttachmentKind::Video},
    {"voice", AttachmentKind::Voice},
};

} // namespace

QJsonObject writeKeptMedia(const KeptMedia &media) {
    QJsonObject out{{u"kind"_s, QString(schema::nameOf(kKindNames, media.kind))},
                    {u"fileName"_s, media.fileName},
                    {u"mimeType"_s, media.mimeType},
                    {u"width"_s, media.width},
                    {u"height"_s, media.height},
                    {u"durationMs"_s, double(media.durationMs)},
                    {u"thumbnail"_s, media.hasThumbnail}};
    if (!media.exif.isEmpty())
        out.insert(u"exif"_s, media.exif);
    return out;
}

std::optional<KeptMedia> readKeptMedia(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<AttachmentKind> kind = schema::lookupEnum(kKindNames, object.value(u"kind"_s).toString());
    if (!kind)
        return std::nullopt;
    // Only the kind is strict. Other fields that are missing or of the wrong type fall back to
    // empty, zero or false, and negative numbers are raised to 0: a width of -5 reads as 0.
    KeptMedia media;
    media.kind = *kind;
    media.fileName = object.value(u"fileName"_s).toString();
    media.mimeType = object.value(u"mimeType"_s).toString();
    media.width = std::max(0, object.value(u"width"_s).toInt());
    media.height = std::max(0, object.value(u"height"_s).toInt());
    media.durationMs = std::max<qint64>(0, qint64(object.value(u"durationMs"_s).toDouble()));
    media.exif = object.value(u"exif"_s).toObject();
    media.hasThumbnail = object.value(u"thumbnail"_s).toBool();
    return media;
}

KeptMediaFiles::KeptMediaFiles(QString folder) : folder_(std::move(folder)) {}

QString KeptMediaFiles::accountFolder(const QString &account) const {
    return QDir(folder_).filePath(hashed(account));
}

QString KeptMediaFiles::filePath(const QString &account, const QString &clientMessageId, QStringView suffix) const {
    return QDir(accountFolder(account)).filePath(hashed(clientMessageId) + suffix.toString());
}

KeptMedia KeptMediaFiles::keep(const QString &account, const QString &clientMessageId,
                               const PreparedAttachment &prepared) {
    // Outer folder first, so that it is closed to others before the account's folder is made in
    // it.
    for (const QString &dir : {folder_, accountFolder(account)}) {
        if (!QDir().mkpath(dir))
            throw keepError(u"The media folder could not be made"_s);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString target = filePath(account, clientMessageId, kFileSuffix);
    // A path wins over bytes: `bytes` is used only when the attachment names no file.
    if (!prepared.file.filePath.isEmpty())
        copyWhole(prepared.file.filePath, target);
    else
        writeWhole(target, prepared.file.bytes);
    KeptMedia media{.kind = prepared.kind,
                    .fileName = prepared.file.fileName,
                    .mimeType = prepared.file.mimeType,
                    .width = prepared.width,
                    .height = prepared.height,
                    .durationMs = prepared.durationMs,
                    .exif = prepared.exif ? imageExifToJson(*prepared.exif) : QJsonObject(),
                    .hasThumbnail = !prepared.thumbnailJpeg.isEmpty()};
    if (media.hasThumbnail)
        writeWhole(filePath(account, clientMessageId, kThumbnailSuffix), prepared.thumbnailJpeg);
    return media;
}

PreparedAttachment KeptMediaFiles::restore(const QString &account, const QString &clientMessageId,
                                           const KeptMedia &media) const {
    const QString path = filePath(account, clientMessageId, kFileSuffix);
    if (!QFile::exists(path))
        throw keepError(u"The kept media file is gone"_s);
    PreparedAttachment prepared;
    prepared.kind = media.kind;
    prepared.localPath = path;
    prepared.file.fileName = media.fileName;
    prepared.file.mimeType = media.mimeType;
    prepared.file.filePath = path;
    prepared.width = media.width;
    prepared.height = media.height;
    prepared.durationMs = media.durationMs;
    if (!media.exif.isEmpty())
        prepared.exif = readImImageExif(media.exif);
    if (media.hasThumbnail) {
        QFile thumbnail(filePath(account, clientMessageId, kThumbnailSuffix));
        // Without its thumbnail a video still goes.
        if (thumbnail.open(QIODevice::ReadOnly))
            prepared.thumbnailJpeg = thumbnail.readAll();
    }
    return prepared;
}

void KeptMediaFiles::remove(const QString &account, const QString &clientMessageId) {
    QFile::remove(filePath(account, clientMessageId, kFileSuffix));
    QFile::remove(filePath(account, clientMessageId, kThumbnailSuffix));
}

void KeptMediaFiles::keepOnly(const QString &account, const QSet<QString> &clientMessageIds) {
    QSet<QString> wanted;
    for (const QString &id : clientMessageIds)
        wanted << hashed(id);
    QDir dir(accountFolder(account));
    for (const QString &name : dir.entryList(QDir::Files)) {
        // The part before the first dot is the hashed id, so the ".media" and ".thumb" files of a
        // send and a leftover ".media.part" stay or go together. An empty set removes every file
        // listed.
        if (!wanted.contains(name.section(u'.', 0, 0)))
            dir.remove(name);
    }
}

} // namespace plix
