#pragma once

#include "core/uploads/composer_media.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QUrl>

namespace plix {
class Clock;
}

namespace plix::app {

class LocaleStore;
class ToastHost;

// The composer's attachment tray of one chat screen: a row per attachment
// with its state and progress, and what adds to it (the file dialog's URLs,
// files dropped on the chat, a pasted image). The send takes media().
class AttachmentTrayView : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString conversationId READ conversationId WRITE setConversationId NOTIFY conversationIdChanged)
    Q_PROPERTY(bool splitMode READ splitMode WRITE setSplitMode NOTIFY conversationIdChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int remainingSlots READ remainingSlots NOTIFY countChanged)
    Q_PROPERTY(bool hasUploading READ hasUploading NOTIFY stateChanged)
public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        KindRole,
        LocalUrlRole,
        StatusRole,
        ProgressRole,
        FailedRole,
    };

    AttachmentTrayView(AttachmentPreparer &preparer, AttachmentUploader &uploader, Clock &clock, ToastHost &toasts,
                       const LocaleStore &locale, QString pasteFolder, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString conversationId() const { return conversationId_; }
    void setConversationId(const QString &id);
    bool splitMode() const { return split_; }
    void setSplitMode(bool split);
    int count() const { return int(media_.items().size()); }
    int remainingSlots() const { return media_.remainingSlots(); }
    bool hasUploading() const { return media_.hasUploading(); }

    // Files by URL (local files only); images and videos are taken, other
    // files are refused with a toast. Returns how many were added.
    Q_INVOKABLE int addUrls(const QList<QUrl> &urls);
    // Whether the drop carries files this tray takes.
    Q_INVOKABLE bool acceptsUrls(const QList<QUrl> &urls) const;
    // The clipboard's files or image; false when it holds neither.
    Q_INVOKABLE bool paste();
    Q_INVOKABLE void remove(const QString &id) { media_.remove(id); }
    Q_INVOKABLE void retry(const QString &id) { media_.retry(id); }
    Q_INVOKABLE void clear() { media_.clear(); }

    ComposerMedia &media() { return media_; }

signals:
    void conversationIdChanged();
    void countChanged();
    void stateChanged();

private:
    void reportAdded(const ComposerMedia::Added &added);

    ComposerMedia media_;
    Clock &clock_;
    ToastHost &toasts_;
    const LocaleStore &locale_;
    QString pasteFolder_;
    QString conversationId_;
    bool split_ = false;
};

} // namespace plix::app
