/*
 * Presents the attachments of a ComposerMedia as a list model and feeds picked or pasted files
 * into it. Dropped URLs and clipboard content both end in media_.add, whose counts decide which
 * toasts are shown. Changes come back through the signals of media_, which are translated into
 * model signals, so the add methods never touch the rows themselves. The conversation id and the
 * split mode are passed on together whenever either changes.
 */
#include "app/features/attachments/attachment_tray_view.h"

#include "app/i18n/locale_store.h"
#include "app/overlays/toast_host.h"
#include "core/time/clock.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QMimeDatabase>
#include <QtCore/QRandomGenerator>
#include <QtCore/QUuid>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QImageWriter>

using namespace Qt::StringLiterals;

namespace plix::app {
namespace {

// Anything that is neither image nor video, such as a PDF or an audio file, gives no kind and is
// refused by the callers.
std::optional<AttachmentKind> kindOf(const QString &path) {
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    if (type.startsWith(u"image/"_s))
        return AttachmentKind::Image;
    if (type.startsWith(u"video/"_s))
        return AttachmentKind::Video;
    return std::nullopt;
}

// These strings are what the "status" role delivers, so code that reads the role depends on their
// spelling.
QString statusName(ComposerMedia::Status status) {
    switch (status) {
    case ComposerMedia::Status::Preparing: return u"preparing"_s;
    case ComposerMedia::Status::Uploading: return u"uploading"_s;
    case ComposerMedia::Status::Ready: return u"ready"_s;
    case ComposerMedia::Status::Failed: return u"failed"_s;
    }
    // Only a value outside the enum gets here; the switch has no default, which lets a compiler
    // point out a status that was added but not handled.
    return {};
}

} // namespace

AttachmentTrayView::AttachmentTrayView(AttachmentPreparer &preparer, AttachmentUploader &uploader, Clock &clock,
                                       ToastHost &toasts, const LocaleStore &locale, QString pasteFolder,
                                       QObject *parent)
    : QAbstractListModel(parent),
      media_(preparer, uploader, [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }),
      clock_(clock), toasts_(toasts), locale_(locale), pasteFolder_(std::move(pasteFolder)) {
    // The list changes by whole adds and removes; a reset keeps it simple
    // for a tray of at most nine thumbnails.
    connect(&media_, &ComposerMedia::itemsChanged, this, [this] {
        beginResetModel();
        endResetModel();
        // Sent after the reset has ended, so that whoever reads the count in response sees the new
        // rows.
        emit countChanged();
        emit stateChanged();
    });
    connect(&media_, &ComposerMedia::itemChanged, this, [this](int row) {
        // Only the roles that follow the progress of an item are named, so views needn't reload
        // the thumbnail. FailedRole is derived from the status and has to be listed with it.
        emit dataChanged(index(row), index(row), {StatusRole, ProgressRole, FailedRole});
        emit stateChanged();
    });
}

int AttachmentTrayView::rowCount(const QModelIndex &parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant AttachmentTrayView::data(const QModelIndex &index, int role) const {
    // The row is checked against the current count as well, because an index made earlier may
    // point past the end once items are gone.
    if (!index.isValid() || index.row() >= count())
        return {};
    const ComposerMedia::Item &item = media_.items()[index.row()];
    switch (role) {
    case ItemIdRole: return item.id;
    // Everything but a video is called an image; kindOf yields just these two for files added
    // here.
    case KindRole: return item.kind == AttachmentKind::Video ? u"video"_s : u"image"_s;
    case LocalUrlRole: return QUrl::fromLocalFile(item.localPath);
    case StatusRole: return statusName(item.status);
    case ProgressRole: return item.progress;
    case FailedRole: return item.status == ComposerMedia::Status::Failed;
    default: return {};
    }
}

QHash<int, QByteArray> AttachmentTrayView::roleNames() const {
    return {{ItemIdRole, "itemId"}, {KindRole, "kind"},         {LocalUrlRole, "localUrl"},
            {StatusRole, "status"}, {ProgressRole, "progress"}, {FailedRole, "failed"}};
}

void AttachmentTrayView::setConversationId(const QString &id) {
    // An unchanged id stops here, so setting it again neither calls media_ nor sends a signal.
    if (id == conversationId_)
        return;
    conversationId_ = id;
    media_.setConversation(id, split_ ? ComposerMedia::Mode::Split : ComposerMedia::Mode::Total);
    emit conversationIdChanged();
}

void AttachmentTrayView::setSplitMode(bool split) {
    if (split == split_)
        return;
    split_ = split;
    // The mode has no setter of its own in use here: the same conversation is set again with the
    // new mode.
    media_.setConversation(conversationId_, split_ ? ComposerMedia::Mode::Split : ComposerMedia::Mode::Total);
    // Listeners are therefore also told when only the mode changed and the id is still the same.
    emit conversationIdChanged();
}

bool AttachmentTrayView::acceptsUrls(const QList<QUrl> &urls) const {
    // One usable file is enough, so a mixed drop is accepted and addUrls sorts out the rest. An
    // empty list is not accepted.
    return std::any_of(urls.begin(), urls.end(),
                       [](const QUrl &url) { return url.isLocalFile() && kindOf(url.toLocalFile()).has_value(); });
}

int AttachmentTrayView::addUrls(const QList<QUrl> &urls) {
    QList<ComposerMedia::Picked> files;
    int refused = 0;
    for (const QUrl &url : urls) {
        // A URL that isn't a local file gets an empty path and is then counted as refused, like an
        // unsupported type.
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        const auto kind = path.isEmpty() ? std::nullopt : kindOf(path);
        if (!kind) {
            ++refused;
            continue;
        }
        files << ComposerMedia::Picked{*kind, path, QFileInfo(path).size()};
    }
    // One toast covers all refusals. Given a photo, a PDF and a web link, refused is 2, the toast
    // appears once and the photo is still added.
    if (refused > 0)
        toasts_.show(locale_.text(u"attachments.unsupportedFile"_s));
    const ComposerMedia::Added added = media_.add(files);
    reportAdded(added);
    // Counts what media_ took, which can be fewer than the files offered to it.
    return added.added;
}

void AttachmentTrayView::reportAdded(const ComposerMedia::Added &added) {
    // The two checks are independent, so a single add can raise both toasts.
    if (added.tooLarge > 0)
        toasts_.show(locale_.text(u"attachments.videoTooLarge"_s));
    if (added.overflow > 0)
        toasts_.show(locale_.text(split_ ? u"attachments.overflowSplit"_s : u"attachments.overflow"_s));
}

bool AttachmentTrayView::paste() {
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return false;
    // Files take precedence over image data when the clipboard offers both. If none of the URLs is
    // usable, the image is tried next.
    if (mime->hasUrls() && acceptsUrls(mime->urls()))
        return addUrls(mime->urls()) > 0;
    if (!mime->hasImage())
        return false;
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    // The clipboard may announce an image that can't be converted to a QImage, which shows up as a
    // null image.
    if (image.isNull())
        return false;
    // The tray works with paths, so a pasted image has to be written to a file first. mkpath also
    // succeeds when the folder already exists.
    QDir().mkpath(pasteFolder_);
    // The random number is written as eight hex digits padded with zeros, 42 as 0000002a, which
    // keeps two pastes in the same millisecond apart.
    const QString path = QDir(pasteFolder_).filePath(
        u"paste-%1-%2.png"_s.arg(clock_.wallMs()).arg(QRandomGenerator::system()->generate(), 8, 16,
                                                                           QChar(u'0')));
    if (!QImageWriter(path, "png").write(image))
        return false;
    // The kind is known here, so the file goes straight to media_ without the type detection of
    // addUrls.
    const ComposerMedia::Added added = media_.add({{AttachmentKind::Image, path, QFileInfo(path).size()}});
    reportAdded(added);
    return added.added > 0;
}

} // namespace plix::app
