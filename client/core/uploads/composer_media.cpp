/*
 * Prepares and uploads each picked attachment in its own coroutine and keeps the item list that
 * shows their state. add() and retry() go through start(), which registers a Run under the item's
 * id and launches run(); that coroutine looks the item up by id for each update, since rows can
 * shift or vanish while it is suspended. A change of the list also moves generation_ and aborts
 * listChange_, so a pending ensureAllUploaded() throws instead of returning payloads for a
 * different set.
 */
#include "core/uploads/composer_media.h"

#include "core/uploads/upload_error.h"

using namespace Qt::StringLiterals;

namespace plix {

// One attempt at one item. runs_ and the coroutine share it, so it survives removal from the map.
// done says only that the attempt ended; the item's status holds the outcome.
struct ComposerMedia::Run {
    AbortController abort;
    Deferred<> done;
};

ComposerUploadError::ComposerUploadError(AttachmentKind kind, QString message)
    : Error(u"ComposerUploadError"_s, std::move(message)), kind_(kind) {}

ComposerMedia::ComposerMedia(AttachmentPreparer &preparer, AttachmentUploader &uploader,
                             std::function<QString()> newId, QObject *parent)
    : QObject(parent), preparer_(preparer), uploader_(uploader), newId_(std::move(newId)) {}

ComposerMedia::~ComposerMedia() {
    forgetRuns();
}

void ComposerMedia::forgetRuns() {
    for (const auto &run : std::as_const(runs_))
        run->abort.abort();
    runs_.clear();
}

// The counter moves before the abort, so a waiter woken by it already sees a new generation. The
// controller is then replaced because an aborted one would end every later wait at once.
void ComposerMedia::listChanged() {
    ++generation_;
    listChange_.abort();
    listChange_ = AbortController();
}

void ComposerMedia::setConversation(const QString &conversationId, Mode mode) {
    // Setting the same conversation and mode again keeps the items and their running uploads; a
    // change of either discards them.
    if (conversationId == conversationId_ && mode == mode_)
        return;
    clear();
    conversationId_ = conversationId;
    mode_ = mode;
}

void ComposerMedia::clear() {
    forgetRuns();
    listChanged();
    if (!items_.isEmpty()) {
        items_.clear();
        emit itemsChanged();
    }
}

int ComposerMedia::remainingSlots() const {
    // Split mode limits videos apart from images, so the list can grow past kMaxItems; the clamp
    // keeps the result from going negative.
    return std::max(0, kMaxItems - int(items_.size()));
}

bool ComposerMedia::hasUploading() const {
    return std::any_of(items_.begin(), items_.end(), [](const Item &item) {
        return item.status == Status::Preparing || item.status == Status::Uploading;
    });
}

int ComposerMedia::rowOf(const QString &id) const {
    for (int row = 0; row < items_.size(); ++row) {
        if (items_[row].id == id)
            return row;
    }
    return -1;
}

ComposerMedia::Added ComposerMedia::add(const QList<Picked> &files) {
    Added result;
    int videos = int(std::count_if(items_.begin(), items_.end(),
                                   [](const Item &item) { return item.kind == AttachmentKind::Video; }));
    int images = int(items_.size()) - videos;
    for (const Picked &file : files) {
        const bool video = file.kind == AttachmentKind::Video;
        // Size is checked before room, so an oversized video counts as tooLarge even in a full
        // list, and takes no slot.
        if (video && file.sizeBytes > kVideoMaxBytes) {
            ++result.tooLarge;
            continue;
        }
        // Outside Split mode both kinds share kMaxItems: with one slot left, picking an image and
        // then a video adds the image and counts the video as overflow.
        const bool fits = mode_ == Mode::Split ? (video ? videos < kSplitMaxVideos : images < kMaxItems)
                                               : images + videos < kMaxItems;
        if (!fits) {
            ++result.overflow;
            continue;
        }
        (video ? videos : images)++;
        items_.append(Item{.id = newId_(), .kind = file.kind, .localPath = file.localPath});
        ++result.added;
    }
    if (result.added == 0)
        return result;
    listChanged();
    emit itemsChanged();
    // Uploads start once the whole batch is listed and announced, so itemChanged refers to rows
    // that listeners know. With five items, two of them new, this covers rows 3 and 4.
    for (qsizetype row = items_.size() - result.added; row < items_.size(); ++row)
        start(items_[row]);
    return result;
}

void ComposerMedia::remove(const QString &id) {
    const int row = rowOf(id);
    if (row < 0)
        return;
    if (const auto run = runs_.take(id))
        run->abort.abort();
    items_.removeAt(row);
    listChanged();
    emit itemsChanged();
}

void ComposerMedia::retry(const QString &id) {
    const int row = rowOf(id);
    if (row >= 0 && items_[row].status == Status::Failed)
        start(items_[row]);
}

void ComposerMedia::start(Item &item) {
    // A replaced attempt is aborted so that its late results cannot overwrite those of the new
    // one, which has the same id.
    if (const auto old = runs_.take(item.id))
        old->abort.abort();
    auto attempt = std::make_shared<Run>();
    runs_.insert(item.id, attempt);
    item.status = Status::Preparing;
    item.progress = 0;
    item.failure.reset();
    if (const int row = rowOf(item.id); row >= 0)
        emit itemChanged(row);
    // The task is dropped on purpose: a QCoro task starts at the call and runs on without its
    // owner.
    run(item.id, attempt);
}

QCoro::Task<> ComposerMedia::run(QString id, std::shared_ptr<Run> attempt) {
    const AbortSignal signal = lifetime_.joined(attempt->abort.signal());
    // The id must be in the list here. Everything needed later is copied before the first
    // suspension, after which the row may differ.
    const int first = rowOf(id);
    const AttachmentKind kind = items_[first].kind;
    const QString path = items_[first].localPath;
    const QString conversationId = conversationId_;
    const auto update = [this, id](const std::function<void(Item &)> &change) {
        if (const int row = rowOf(id); row >= 0) {
            change(items_[row]);
            emit itemChanged(row);
        }
    };
    try {
        auto preparing = preparer_.prepare(kind, path, signal);
        PreparedAttachment prepared = co_await std::move(preparing);
        // Preparation may complete although the attempt was aborted; without this check it would
        // write to an item that a newer attempt now owns.
        signal.throwIfAborted();
        update([&prepared](Item &item) {
            item.status = Status::Uploading;
            item.width = prepared.width;
            item.height = prepared.height;
            item.durationMs = prepared.durationMs;
            item.prepared = prepared;
        });
        const UploadProgress progress = [update, signal](double fraction) {
            if (!signal.aborted())
                update([fraction](Item &item) { item.progress = fraction; });
        };
        auto uploading = uploader_.upload(std::move(prepared), conversationId, id, progress, signal);
        const QJsonObject payload = co_await std::move(uploading);
        signal.throwIfAborted();
        update([&payload](Item &item) {
            item.status = Status::Ready;
            item.progress = 1;
            item.payload = payload;
        });
    } catch (...) {
        // An aborted attempt leaves the item alone, as it was removed or restarted.
        if (!signal.aborted()) {
            std::optional<UploadErrorCode> code = UploadErrorCode::Unknown;
            // Rethrowing sorts the exception by type: an UploadError supplies its own code,
            // anything else stays Unknown.
            try {
                throw;
            } catch (const UploadError &error) {
                code = error.code();
            } catch (...) {
            }
            update([code](Item &item) {
                item.status = Status::Failed;
                item.failure = code;
            });
        }
    }
    // Reached on success, failure and abort alike, since the handler above swallows everything;
    // otherwise a send would keep waiting for this attempt.
    attempt->done.resolve();
}

// Waits for the current attempts, restarts failed items once and waits again. An item that still
// fails ends the call with ComposerUploadError.
QCoro::Task<QList<QJsonObject>> ComposerMedia::ensureAllUploaded(AbortSignal caller) {
    const AbortSignal signal = lifetime_.joined(caller);
    const quint64 generation = generation_;
    const QString conversationId = conversationId_;
    const auto changed = [&] {
        // Checked first, so a caller's abort is reported as such and not as a changed list.
        signal.throwIfAborted();
        if (generation_ != generation || conversationId_ != conversationId)
            throw Error(u"Error"_s, u"Attachments changed while preparing send"_s);
    };
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            for (Item &item : items_) {
                if (item.status == Status::Failed)
                    start(item);
            }
        }
        // The waits are copied out because runs_ can change during a suspension. It also holds
        // finished attempts, whose done is already resolved.
        QList<Deferred<>> waits;
        for (const auto &run : std::as_const(runs_))
            waits << run->done;
        // A change of the list ends the wait at once, whichever item it waits for.
        const AbortSignal untilChanged = anySignal(signal, listChange_.signal());
        for (const Deferred<> &wait : std::as_const(waits)) {
            // The abort is swallowed here because changed() then tells a cancelled call from a
            // changed list.
            try {
                auto waiting = wait.wait(untilChanged);
                co_await std::move(waiting);
            } catch (const AbortError &) {
            }
            changed();
        }
        const auto failed = std::find_if(items_.begin(), items_.end(),
                                         [](const Item &item) { return item.status == Status::Failed; });
        if (failed == items_.end())
            break;
        if (pass == 1) {
            throw ComposerUploadError(failed->kind, failed->kind == AttachmentKind::Video
                                                        ? u"Composer video upload failed before send."_s
                                                        : u"Composer image upload failed before send."_s);
        }
    }
    QList<QJsonObject> payloads;
    // Payloads follow the list order, whichever upload finished first.
    for (const Item &item : std::as_const(items_))
        payloads << item.payload;
    co_return payloads;
}

} // namespace plix
