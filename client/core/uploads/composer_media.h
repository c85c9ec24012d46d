#pragma once

// The composer's attachments of one open conversation: limits, preparing and
// uploading each file as soon as it is added (while the user still types),
// progress, remove, retry, and the wait for all of them when the message is
// sent.

#include "core/async/abort_signal.h"
#include "core/async/deferred.h"
#include "core/async/lifetime.h"
#include "core/uploads/message_media.h"
#include "core/uploads/upload_error.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>

#include <functional>
#include <memory>

namespace plix {

// An attachment failed before the send could use it.
class ComposerUploadError : public Error {
public:
    ComposerUploadError(AttachmentKind kind, QString message);
    AttachmentKind kind() const noexcept { return kind_; }

private:
    AttachmentKind kind_;
};

class ComposerMedia : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxItems = 9;
    static constexpr int kSplitMaxVideos = 1;
    static constexpr qint64 kVideoMaxBytes = 50LL * 1024 * 1024;

    enum class Mode { Total, Split };
    enum class Status { Preparing, Uploading, Ready, Failed };

    struct Picked {
        AttachmentKind kind = AttachmentKind::Image;
        QString localPath;
        qint64 sizeBytes = 0;
    };
    struct Item {
        QString id; // the message's client id
        AttachmentKind kind = AttachmentKind::Image;
        QString localPath;
        Status status = Status::Preparing;
        double progress = 0;
        int width = 0;
        int height = 0;
        qint64 durationMs = 0;
        std::optional<UploadErrorCode> failure;
        QJsonObject payload; // once ready
        // What was uploaded, once prepared (the send keeps it).
        std::optional<PreparedAttachment> prepared;
    };
    struct Added {
        int added = 0;
        int overflow = 0;  // past the limits
        int tooLarge = 0;  // videos above the byte cap
    };

    ComposerMedia(AttachmentPreparer &preparer, AttachmentUploader &uploader, std::function<QString()> newId,
                  QObject *parent = nullptr);
    ~ComposerMedia() override;

    // A new conversation starts empty; uploads under way are stopped.
    void setConversation(const QString &conversationId, Mode mode = Mode::Total);
    // Accepts files in order while slots remain; each starts at once.
    Added add(const QList<Picked> &files);
    void remove(const QString &id);
    void retry(const QString &id);
    void clear();

    const QList<Item> &items() const { return items_; }
    int remainingSlots() const;
    bool hasUploading() const;

    // For the send: waits for every attachment, retrying failed ones once,
    // and answers their payloads in display order. Throws
    // ComposerUploadError, or Error "Attachments changed while preparing
    // send" when the list or the conversation changed meanwhile.
    QCoro::Task<QList<QJsonObject>> ensureAllUploaded(AbortSignal signal = {});

signals:
    void itemsChanged();            // added, removed, cleared
    void itemChanged(int row);      // status or progress

private:
    struct Run;
    void start(Item &item);
    QCoro::Task<> run(QString id, std::shared_ptr<Run> attempt);
    int rowOf(const QString &id) const;
    void forgetRuns();
    // Every change of the list (add, remove, clear, another conversation).
    void listChanged();

    AttachmentPreparer &preparer_;
    AttachmentUploader &uploader_;
    std::function<QString()> newId_;
    QString conversationId_;
    Mode mode_ = Mode::Total;
    quint64 generation_ = 0; // bumped by every change of the list
    AbortController listChange_; // aborted, and replaced, at the same time
    QList<Item> items_;
    QHash<QString, std::shared_ptr<Run>> runs_;
    Lifetime lifetime_;
};

} // namespace plix
