/*
 * Merges incoming message records, media updates and reaction updates into a message cache, and
 * reports the merged records and the ids whose cached copy changed. Each message id gets one slot
 * holding its cached copy, its target version and the copy accepted so far. The merge steps write
 * to slots and targets only; the cached lists are rewritten afterwards in one go, when the final
 * state of each quoted message is known. New target entries join the cache last, because slots
 * point into that table until then. Removal marks the target entry, so later merges ignore copies
 * of a removed message.
 */
#include "core/messages/reconcile.h"

#include "core/messages/message_rules.h"
#include "core/messages/message_schema.h"
#include "core/messages/quote_projection.h"

#include <QtCore/QSet>

#include <algorithm>
#include <array>
#include <vector>

using namespace Qt::StringLiterals;

namespace plix {

namespace {

// A missing version ranks as -1, below version 0, so a set without a version loses to a versioned
// one and callers can test for "known" with >= 0.
qint64 reactionVersionOf(const std::optional<qint64> &version) { return version.value_or(-1); }

// A missing version yields to a present one, and the result is empty only when both are: (none, 4)
// gives 4, (7, 4) gives 7.
std::optional<qint64> largerVersion(std::optional<qint64> a, std::optional<qint64> b) {
    if (!a)
        return b;
    if (!b)
        return a;
    return std::max(*a, *b);
}

// Two images that both lack an id do not match. A true result also proves that both optionals are
// filled, which callers rely on when they dereference them.
bool sameMediaId(const std::optional<ImImage> &a, const std::optional<ImImage> &b) {
    return a && b && a->mediaId && b->mediaId && *a->mediaId == *b->mediaId;
}

// Either sign is enough, the status or the recalled state. An unavailable state alone does not
// count, which is why removeMessages sets a deleted status beside it.
bool quoteTerminal(const ImQuotedMessage &view) {
    return isTerminalMessageStatus(view.sourceDisplayStatus) || view.quoteState == QuoteState::Recalled;
}

// Clears text, payload, image and quote. Ids, versions, status and reactions stay, so the record
// still holds its place and its version can still be compared.
void dropContent(ImMessage &record) {
    record.displayPayload.reset();
    record.payloadImage.reset();
    record.displayTextPreview.reset();
    record.quotedMessage.reset();
    record.quotedMessageId.reset();
}

// A field an incoming copy takes from the known copy when it lacks it.
template<auto Field>
struct Kept {
    // edit() is reached only when there is something to fill, so a record whose fields are all
    // present stays shared.
    static void fill(SharedMessage &into, const ImMessage &known) {
        if (!((*into).*Field) && known.*Field)
            into.edit().*Field = known.*Field;
    }
};

// A field that carries another with it: both come from the copy that has the
// first, the known one when neither has it.
template<auto Field, auto Companion>
struct KeptWith {
    // When the incoming copy has the first field, its companion is left alone, even if empty, so
    // the pair never mixes two copies. When neither has the first field, the known companion
    // replaces the incoming one: with no payload on either side, a known image survives a copy
    // that carries none. The last test skips the edit when the companions already agree.
    static void fill(SharedMessage &into, const ImMessage &known) {
        const ImMessage &in = *into;
        if (in.*Field || (!(known.*Field) && known.*Companion == in.*Companion))
            return;
        ImMessage &edited = into.edit();
        edited.*Field = known.*Field;
        edited.*Companion = known.*Companion;
    }
};

// Runs the fills in the order listed, each seeing what the earlier ones put into `into`.
template<typename... Fields>
struct FieldList {
    static void fill(SharedMessage &into, const ImMessage &known) { (Fields::fill(into, known), ...); }
};

// The one list of what a copy keeps of the known copy; every other field
// (ids, sequence, type) is the incoming copy's.
using KeptFields = FieldList<Kept<&ImMessage::clientMessageId>, Kept<&ImMessage::senderParticipantId>,
                             Kept<&ImMessage::senderEndpointId>, Kept<&ImMessage::currentVersion>,
                             KeptWith<&ImMessage::displayStatus, &ImMessage::unknownDisplayStatus>,
                             Kept<&ImMessage::serverReceivedAt>, Kept<&ImMessage::editedAt>,
                             Kept<&ImMessage::recalledAt>, Kept<&ImMessage::reactionVersion>,
                             Kept<&ImMessage::reactions>, Kept<&ImMessage::deduplicated>>;
// Content, which a copy that turns terminal takes none of.
using KeptContent = FieldList<KeptWith<&ImMessage::displayPayload, &ImMessage::payloadImage>,
                              Kept<&ImMessage::displayTextPreview>, Kept<&ImMessage::quotedMessageId>,
                              Kept<&ImMessage::quotedMessage>>;

// `incoming` laid over `known` field by field. A complete copy (the usual
// case) is taken as it is, without copying.
SharedMessage overlayRecord(const std::optional<SharedMessage> &knownCopy, SharedMessage incoming) {
    // The first copy of a message has nothing to inherit.
    if (!knownCopy)
        return incoming;
    const ImMessage &known = **knownCopy;
    // Read before the fill, which may hand `incoming` the known display status; the answer has to
    // be about the copy as it arrived. If the known copy is already terminal, its remaining
    // content is carried over like the other fields.
    const bool turnsTerminal = incoming->isTerminal() && !known.isTerminal();
    KeptFields::fill(incoming, known);
    if (!turnsTerminal)
        KeptContent::fill(incoming, known);
    return incoming;
}

bool hasTrackedImage(const ImMessage &record) {
    return record.isType(message_types::Image) && record.payloadImage && record.payloadImage->mediaId;
}

// Also the number of bits used in a slot's list masks. Bit i stands for entry i of
// Reconciler::lists(), so a mask of 5 (binary 101) means the first list and the detached one.
constexpr int kListCount = 3;

// Everything one merge knows of one message id, looked up once: its target,
// its cached copy, the copy the merge accepted, and which lists hold or quote it.
struct Slot {
    QString id;
    // Into the cache's target versions (which gain no entries before the
    // merge ends), or to `newTarget` for a message the cache did not know.
    TargetVersion *target = nullptr;
    // Owns the entry until run() moves it into the cache. `target` points at it meanwhile, which
    // works because a slot does not move once made.
    std::optional<TargetVersion> newTarget;
    // Taken from the first list, in lists() order, that holds the message.
    std::optional<SharedMessage> cached;
    // The latest result of this merge for the message; a later record with the same id builds on
    // it through current().
    std::optional<SharedMessage> accepted;
    unsigned inLists = 0;
    // Entry i has meaning only when bit i of `inLists` is set. The positions are those found when
    // the slot was made, so they must be used before the lists are otherwise changed.
    std::array<qsizetype, kListCount> positions{};
    unsigned quotedInLists = 0;
    // The two tracked flags choose how the message is merged: with its image judged apart from its
    // version, or as a whole.
    bool trackedInCache = false;
    bool trackedIncoming = false;
    // Set when the target's version, terminal state or projection changed in this merge. Only then
    // are the records quoting the message refreshed. Reaction changes do not set it, as they leave
    // the projection alone.
    bool touched = false;

    const std::optional<SharedMessage> &current() const { return accepted ? accepted : cached; }
};

// Slots in blocks that never grow past their first size: a full block is
// followed by a new one, so the references and pointers to slots held across
// a merge stay valid while others are added. Walked in the order made.
class SlotStore {
    using Blocks = std::vector<std::vector<Slot>>;

public:
    // Walks by block and index. The end is the position one past the last block at index 0, so a
    // slot added during a walk could change where it stops; materialiseCache adds none.
    class Iterator {
    public:
        Iterator(Blocks *blocks, size_t block) : blocks_(blocks), block_(block) {}
        Slot &operator*() const { return (*blocks_)[block_][index_]; }
        // Leaving the last slot of a block goes to index 0 of the next. With one block of four
        // slots, (0, 3) steps to (1, 0), which equals end().
        Iterator &operator++() {
            if (++index_ == (*blocks_)[block_].size()) {
                ++block_;
                index_ = 0;
            }
            return *this;
        }
        bool operator==(const Iterator &) const = default;

    private:
        Blocks *blocks_;
        size_t block_;
        size_t index_ = 0;
    };

    // The size of the first block.
    void expect(size_t count) { nextBlock_ = std::max<size_t>(count, 4); }
    // Each new block reserves twice as much as the one before: expect(3) gives 4, then 8, then 16.
    // The full test compares size with capacity, so emplace_back never reallocates a block. The
    // outer vector may grow, but moving a block keeps its buffer and with it the addresses of its
    // slots.
    Slot &add() {
        if (blocks_.empty() || blocks_.back().size() == blocks_.back().capacity()) {
            blocks_.emplace_back().reserve(nextBlock_);
            nextBlock_ *= 2;
        }
        return blocks_.back().emplace_back();
    }
    // Blocks are made with their first slot, so none is empty.
    Iterator begin() { return {&blocks_, 0}; }
    Iterator end() { return {&blocks_, blocks_.size()}; }

private:
    Blocks blocks_;
    size_t nextBlock_ = 4;
};

// Serves a single merge. Slots remember what the cache held when they were first looked up, so an
// instance must not outlive another change to the cache or be run again.
class Reconciler {
public:
    explicit Reconciler(MessageCache &cache) : cache_(cache) {}

    ReconcileResult run(QList<ImMessage> incoming, const QList<MediaUpdate> &mediaUpdates,
                        const QList<ReactionUpdate> &reactionUpdates);

private:
    // One incoming record and, for a system event that carries a message, that inner message.
    // `innerSlot` is set together with `inner`. The records are moved out during the merge;
    // afterwards only the slot is used.
    struct Incoming {
        SharedMessage record;
        Slot *slot;
        std::optional<SharedMessage> inner;
        Slot *innerSlot = nullptr;
        bool innerIsReactionUpdate = false;
    };

    // The order fixes the meaning of list bits and positions, and decides which list supplies the
    // cached copy. The last entry is null when there is no detached list.
    std::array<MessageList *, kListCount> lists() {
        return {&cache_.messages, &cache_.olderMessages, cache_.detached ? &cache_.detached->messages : nullptr};
    }

    Slot &slot(const QString &id);
    // Null when this merge has not looked the id up; unlike slot() it creates nothing, so it may
    // be used while the storage is walked.
    Slot *existingSlot(const QString &id) const { return slots_.value(id); }
    // Null when neither the cache nor this merge knows the message.
    TargetVersion *target(Slot &slot);
    TargetVersion *addTarget(Slot &slot, TargetVersion entry);
    static bool isMediaTracked(const Slot &slot);
    void noteTracked(const ImMessage &record, Slot &own);

    void applyReactions(Slot &slot, std::optional<qint64> version, const std::optional<QList<ImReaction>> &reactions);
    void processIncoming(SharedMessage record, Slot &own);
    void acceptTracked(const SharedMessage &record, Slot &own, const std::optional<SharedMessage> &cached,
                       TargetVersion *known);
    // Whether the candidate's version was accepted, not whether anything changed: a refused
    // candidate can still update the image, and an accepted one can leave all as it was.
    bool recordTarget(Slot &slot, ImQuotedMessage candidate, bool tracked, const ImQuotedMessage *previousQuote);
    void applyMedia(const MediaUpdate &update);

    SharedMessage materialise(SharedMessage record, const TargetVersion *known) const;
    void materialiseCache(QList<QString> &changed);

    MessageCache &cache_;
    SlotStore storage_;
    // Index into `storage_`, which owns the slots.
    QHash<QString, Slot *> slots_;
};

// Finds the slot or makes it, gathering everything the cache holds of the message in one look-up
// per list.
Slot &Reconciler::slot(const QString &id) {
    // A reference into the hash, so it has to be filled before anything else is inserted there.
    Slot *&entry = slots_[id];
    if (entry)
        return *entry;
    Slot &created = storage_.add();
    entry = &created;
    // The id string the cache already keys this message by, so that the copies
    // of a message share one string and compare without reading it.
    if (const auto known = cache_.targetVersions.find(id); known != cache_.targetVersions.end()) {
        created.target = &*known;
        created.id = known.key();
    } else {
        created.id = id;
    }
    const auto all = lists();
    for (int i = 0; i < kListCount; ++i) {
        if (!all[size_t(i)])
            continue;
        const MessageList::Lookup found = all[size_t(i)]->lookup(id);
        if (found.record) {
            created.inLists |= 1u << i;
            created.positions[size_t(i)] = found.position;
            if (!created.cached)
                created.cached = *found.record;
            // Unlike `cached`, this takes every list into account: a tracked image in one of them
            // is enough.
            created.trackedInCache = created.trackedInCache || hasTrackedImage(**found.record);
        }
        if (found.quoted)
            created.quotedInLists |= 1u << i;
        created.trackedInCache = created.trackedInCache || found.quotedWithManagedImage;
    }
    return created;
}

// Called only for a slot without a target. The pointer is taken from the stored entry, not from
// the argument, which ends with the call.
TargetVersion *Reconciler::addTarget(Slot &slot, TargetVersion entry) {
    slot.newTarget = std::move(entry);
    slot.target = &*slot.newTarget;
    return slot.target;
}

TargetVersion *Reconciler::target(Slot &slot) {
    if (slot.target)
        return slot.target;
    // What the cache holds of a message counts as known even before it has a
    // target entry, so a late older copy cannot replace it.
    const auto &record = slot.current();
    if (!record)
        return nullptr;
    TargetVersion entry;
    entry.currentVersion = (*record)->currentVersion;
    entry.terminal = (*record)->isTerminal();
    entry.reactionVersion = (*record)->reactionVersion;
    entry.reactions = (*record)->reactions;
    // The new entry mirrors what is already cached, so the slot is not marked touched and no
    // quoting record is refreshed for it.
    entry.projection = buildQuoteProjection(**record, nullptr);
    return addTarget(slot, std::move(entry));
}

// run() calls this for every record before it merges the first, so an image that arrives late in a
// batch already decides how earlier copies of the same message are handled. A managed image inside
// a quote marks the quoted message, not the quoting one.
void Reconciler::noteTracked(const ImMessage &record, Slot &own) {
    if (hasTrackedImage(record))
        own.trackedIncoming = true;
    if (record.quotedMessage && record.quotedMessage->image && record.quotedMessage->image->isManaged())
        slot(record.quotedMessage->messageId).trackedIncoming = true;
}

// The flags come from look-up and arrival; the target's image is read anew at each call, so a
// message can become tracked in the middle of a merge.
bool Reconciler::isMediaTracked(const Slot &slot) {
    if (slot.trackedIncoming || slot.trackedInCache)
        return true;
    return slot.target && slot.target->projection->image && slot.target->projection->image->mediaId;
}

// Reactions have their own version, apart from the message's. An update without a version is
// dropped, as is one for a terminal or removed message.
void Reconciler::applyReactions(Slot &slot, std::optional<qint64> version,
                                const std::optional<QList<ImReaction>> &reactions) {
    if (!version)
        return;
    TargetVersion *known = target(slot);
    if (known && (known->terminal || known->removed))
        return;
    const std::optional<SharedMessage> record = slot.current();
    // The newer of target and record counts, and the update must exceed it: with 5 on the target
    // and 6 on the record, version 6 is dropped and 7 taken.
    const qint64 newest = std::max(known ? reactionVersionOf(known->reactionVersion) : -1,
                                   record ? reactionVersionOf((*record)->reactionVersion) : -1);
    if (*version <= newest)
        return;
    // A newer version without a list means that no reactions are left.
    const QList<ImReaction> list = reactions.value_or(QList<ImReaction>{});
    // Reactions can arrive before their message. They wait in a target entry that has nothing else
    // but the id, and processIncoming puts them on the first copy that comes.
    if (!known) {
        TargetVersion entry;
        entry.projection.edit().messageId = slot.id;
        known = addTarget(slot, std::move(entry));
    }
    known->reactionVersion = version;
    known->reactions = list;
    if (record) {
        SharedMessage copy = *record;
        ImMessage &edited = copy.edit();
        edited.reactionVersion = version;
        edited.reactions = list;
        slot.accepted = std::move(copy);
    }
}

// Lays one view of a message, its own or one seen in a quote, over the target entry. `tracked`
// changes how versions and terminal views are treated; `previousQuote` is a second source for
// media that the candidate leaves out.
bool Reconciler::recordTarget(Slot &slot, ImQuotedMessage candidate, bool tracked,
                              const ImQuotedMessage *previousQuote) {
    TargetVersion *known = target(slot);
    const bool candidateTerminal = quoteTerminal(candidate);
    if (!known) {
        if (candidate.mediaDeferred.value_or(false) && previousQuote)
            fillDeferredMedia(candidate, *previousQuote);
        TargetVersion entry;
        entry.currentVersion = candidate.currentVersion;
        entry.terminal = candidateTerminal;
        entry.projection = overlayProjection(ImQuotedMessage{}, candidate);
        addTarget(slot, std::move(entry));
        slot.touched = true;
        return true;
    }
    // A tracked message becomes terminal even through an older view. With a live target at version
    // 8, a recall at version 6 passes here, and the larger version below keeps the 8.
    const bool accepted =
        acceptsMessageVersion({known->currentVersion, known->terminal}, {candidate.currentVersion, candidateTerminal})
        || (tracked && candidateTerminal && !known->terminal);
    const std::optional<ImImage> &knownImage = known->projection->image;
    if (!accepted) {
        // A newer revision of the same image always wins, even on an old copy.
        if (!known->terminal && knownImage && sameMediaId(knownImage, candidate.image)) {
            const ImImage &merged = mergeImageProjection(*knownImage, *candidate.image);
            if (merged != *knownImage) {
                // Copied before the edit, because `merged` may refer to the image inside the
                // projection that is about to be changed.
                const ImImage next = merged;
                known->projection.edit().image = next;
                slot.touched = true;
            }
        }
        return false;
    }
    // The target's own view is tried first, and the earlier quote only when that could not fill
    // the gap.
    if (candidate.mediaDeferred.value_or(false) && !fillDeferredMedia(candidate, *known->projection) && previousQuote)
        fillDeferredMedia(candidate, *previousQuote);
    // A managed image is merged with the known one instead of replacing it, so accepting the
    // message version does not by itself decide which image state is kept.
    if (!candidateTerminal && candidate.image && candidate.image->isManaged() && knownImage)
        candidate.image = ImImage(mergeImageProjection(*knownImage, *candidate.image));
    const std::optional<qint64> version = tracked
        ? largerVersion(known->currentVersion, candidate.currentVersion)
        : (candidate.currentVersion ? candidate.currentVersion : known->currentVersion);
    // Terminal is one-way: no later view sets it back.
    const bool terminal = candidateTerminal || known->terminal;
    const bool projectionChanged = overlayChanges(*known->projection, candidate);
    if (version != known->currentVersion || terminal != known->terminal || projectionChanged) {
        known->currentVersion = version;
        known->terminal = terminal;
        if (projectionChanged)
            overlayProjectionInto(known->projection.edit(), candidate);
        slot.touched = true;
    }
    return true;
}

// Merges a copy of a message whose image is tracked. Version and image are judged separately, so a
// refused copy can still bring image progress to the cached one. Nothing is stored when the copy
// is refused and no cached copy exists.
void Reconciler::acceptTracked(const SharedMessage &incoming, Slot &own, const std::optional<SharedMessage> &cached,
                               TargetVersion *known) {
    const ImMessage &record = *incoming;
    const VersionState knownState = known ? VersionState{known->currentVersion, known->terminal}
                                          : (cached ? VersionState{(*cached)->currentVersion, (*cached)->isTerminal()}
                                                    : VersionState{});
    const bool incomingTerminal = record.isTerminal();
    // A live copy cannot revive a terminal message, whatever its version.
    if (knownState.terminal && !incomingTerminal)
        return;
    const bool accepted = acceptsMessageVersion(knownState, {record.currentVersion, incomingTerminal})
        || (incomingTerminal && !knownState.terminal);

    std::optional<SharedMessage> result;
    if (accepted && incomingTerminal) {
        result = overlayRecord(cached, incoming);
        ImMessage &terminal = result->edit();
        // The version must not fall when a terminal copy is accepted out of order: a known 9 and a
        // recall at 7 leave 9.
        terminal.currentVersion = largerVersion(largerVersion(knownState.currentVersion, record.currentVersion),
                                                cached ? (*cached)->currentVersion : std::nullopt);
        if (terminal.isType(message_types::Image))
            dropContent(terminal);
    } else if (accepted || cached) {
        // A refused copy contributes no fields here; the cached record is the base and only its
        // image can change below.
        result = accepted ? overlayRecord(cached, incoming) : *cached;
        // The image is built up in steps: the cached one first, else that of an accepted copy,
        // then the target's state of the same image, and last the incoming one.
        std::optional<ImImage> image = cached ? (*cached)->payloadImage : std::nullopt;
        if (!image && accepted)
            image = record.payloadImage;
        if (known && known->projection->image) {
            const ImImage &targetImage = *known->projection->image;
            // A ready image without a URL could not be shown, so such a target image is not merged
            // in.
            const bool usable = !(targetImage.isReady() && !targetImage.hasUrl());
            if (usable && sameMediaId(image, known->projection->image))
                image = ImImage(mergeImageProjection(*image, targetImage));
        }
        // A refused copy may only advance the image already shown; an image with another id needs
        // an accepted copy.
        if (record.payloadImage && (accepted || sameMediaId(image, record.payloadImage)))
            image = mergeImageProjection(image, record.payloadImage);
        if (((*result)->isType(message_types::Image) || image) && (*result)->payloadImage != image)
            result->edit().payloadImage = image;
    }
    if (!result)
        return;
    // The view is built from the merged result, not from the incoming copy, so the target and the
    // stored record agree on the image.
    const bool passes = recordTarget(own, buildQuoteProjection(**result, known ? &*known->projection : nullptr),
                                     true, nullptr);
    // Read again, since recordTarget may just have created the entry.
    known = target(own);
    // A view the target refused is still stored when the message is cached and live, because the
    // result may be the cached copy with a newer image.
    if (!passes && !(cached && known && !known->terminal))
        return;
    own.accepted = std::move(result);
}

// Merges one full record: reactions first, then the message itself, then what its quote tells
// about the quoted message. The cache lists are not written here.
void Reconciler::processIncoming(SharedMessage record, Slot &own) {
    // Reactions go first because they have their own version: a copy whose message version is
    // refused can still carry a newer set.
    applyReactions(own, record->reactionVersion, record->reactions);
    // Fetched after the reactions, which may have created the entry. For a removed message the
    // whole record is ignored, its quote included.
    TargetVersion *known = target(own);
    if (known && known->removed)
        return;
    // Held by value, as `own.accepted` is replaced below and current() returns a reference to it.
    const std::optional<SharedMessage> cached = own.current();
    const SharedOptional<ImQuotedMessage> previousQuote =
        cached ? (*cached)->quotedMessage : SharedOptional<ImQuotedMessage>();
    if (record->quotedMessage && record->quotedMessage->mediaDeferred.value_or(false) && previousQuote) {
        ImQuotedMessage quote = *record->quotedMessage;
        // The comparison avoids an edit, and so a copy of a shared record, when filling changed
        // nothing.
        if (fillDeferredMedia(quote, *previousQuote) && !(quote == *record->quotedMessage))
            record.edit().quotedMessage = std::move(quote);
    }

    // A copy never replaces the reaction set of its version or a newer one.
    const qint64 targetReactions = known ? reactionVersionOf(known->reactionVersion) : -1;
    const qint64 cachedReactions = cached ? reactionVersionOf((*cached)->reactionVersion) : -1;
    const qint64 knownReactions = std::max(targetReactions, cachedReactions);
    // With 5 on the target, 3 in the cache and 5 incoming, the record takes the target's set. The
    // test for >= 0 also protects the dereferences below: the side chosen has a version, so it
    // exists.
    if (knownReactions >= 0 && knownReactions >= reactionVersionOf(record->reactionVersion)) {
        const bool fromTarget = targetReactions >= cachedReactions;
        const std::optional<qint64> &version = fromTarget ? known->reactionVersion : (*cached)->reactionVersion;
        const std::optional<QList<ImReaction>> &reactions = fromTarget ? known->reactions : (*cached)->reactions;
        if (record->reactionVersion != version || record->reactions != reactions) {
            ImMessage &edited = record.edit();
            edited.reactionVersion = version;
            edited.reactions = reactions;
        }
    }

    // Without a tracked image the record is taken or refused as a whole by its version.
    if (!isMediaTracked(own)) {
        if (recordTarget(own, buildQuoteProjection(*record, known ? &*known->projection : nullptr), false, nullptr))
            own.accepted = overlayRecord(cached, record);
    } else {
        acceptTracked(record, own, cached, known);
    }

    // Runs even when the record itself was refused, since a quote can be newer than anything known
    // of the quoted message, for example by showing its recall.
    if (record->quotedMessage) {
        const ImQuotedMessage &quote = *record->quotedMessage;
        const ImQuotedMessage *previous =
            previousQuote && previousQuote->messageId == quote.messageId ? &*previousQuote : nullptr;
        // This can add a slot while `own` is in use, which the fixed blocks of SlotStore allow.
        Slot &quoted = slot(quote.messageId);
        recordTarget(quoted, quote, isMediaTracked(quoted), previous);
    }
}

// Applies new state for one image. An update without a media id cannot be matched and is dropped.
void Reconciler::applyMedia(const MediaUpdate &update) {
    if (!update.image.mediaId)
        return;
    Slot &own = slot(update.messageId);
    TargetVersion *known = target(own);
    if (known && (known->terminal || known->removed))
        return;
    const std::optional<SharedMessage> record = own.current();
    if (record && (*record)->isTerminal())
        return;
    if (record) {
        // An update for an image the message no longer shows is ignored.
        if (!sameMediaId((*record)->payloadImage, update.image))
            return;
        // The update is turned into a copy of the current record with the new image and takes the
        // normal path, so target, record and version rules stay in one place.
        SharedMessage copy = *record;
        copy.edit().payloadImage = update.image;
        processIncoming(std::move(copy), own);
        return;
    }
    // No record is held, but the message may be known from quotes; its target image is then
    // advanced, and touching the slot refreshes those quotes.
    if (!known || !sameMediaId(known->projection->image, update.image))
        return;
    const ImImage &merged = mergeImageProjection(*known->projection->image, update.image);
    if (merged != *known->projection->image) {
        const ImImage next = merged;
        known->projection.edit().image = next;
        own.touched = true;
    }
}

// Brings a record in line with the final targets: its own terminal state, its own image and the
// view of the message it quotes. Each part is edited only if it differs, so an up-to-date record
// is returned still shared.
SharedMessage Reconciler::materialise(SharedMessage record, const TargetVersion *known) const {
    if (known) {
        // The message ended without a terminal record being stored, for instance when its recall
        // was seen in a quote. The record becomes a bare terminal one; recalled is used when the
        // projection has no terminal status to give. Its quote is dropped as well, so the early
        // return skips nothing.
        if (known->terminal && !record->isTerminal()) {
            ImMessage &terminal = record.edit();
            terminal.currentVersion = known->currentVersion;
            const auto status = known->projection->sourceDisplayStatus;
            terminal.displayStatus = isTerminalMessageStatus(status) ? *status : DisplayStatus::Recalled;
            terminal.unknownDisplayStatus.clear();
            dropContent(terminal);
            return record;
        }
        const std::optional<ImImage> &image = record->payloadImage;
        if (!record->isTerminal() && image && image->isManaged() && sameMediaId(image, known->projection->image)) {
            const ImImage &merged = mergeImageProjection(*image, *known->projection->image);
            if (merged != *image) {
                const ImImage next = merged;
                record.edit().payloadImage = next;
            }
        }
    }
    if (record->quotedMessage) {
        // An untouched target leaves the quote as it is. A quoted message without a slot was not
        // part of this merge.
        const Slot *quoted = existingSlot(record->quotedMessage->messageId);
        if (quoted && quoted->touched && quoted->target && !(record->quotedMessage == quoted->target->projection))
            record.edit().quotedMessage = quoted->target->projection;
    }
    return record;
}

// Writes the merge into the lists in two passes: accepted records at their known positions, then
// cached records that changed only through a target. It updates messages the lists already hold
// and adds none. The passes cover separate records, so an id enters `changed` once.
void Reconciler::materialiseCache(QList<QString> &changed) {
    const auto all = lists();
    const auto noteChanged = [&changed](bool updated, const SharedMessage &next, bool &noted) {
        if (updated && !noted) {
            noted = true;
            changed.append(next->messageId);
        }
    };
    const auto update = [&noteChanged](MessageList &list, const SharedMessage &next, bool &noted) {
        noteChanged(list.update(next), next, noted);
    };
    for (Slot &own : storage_) {
        if (!own.accepted)
            continue;
        // Stored back in the slot, because run() returns this same copy. `noted` spans the lists,
        // so a message held by two of them is reported once.
        own.accepted = materialise(std::move(*own.accepted), own.target);
        bool noted = false;
        for (int i = 0; i < kListCount; ++i) {
            if (own.inLists & (1u << i))
                noteChanged(all[size_t(i)]->updateAt(own.positions[size_t(i)], *own.accepted), *own.accepted, noted);
        }
    }
    // Records the merge did not accept still show what changed of themselves
    // (a recall seen through a quote) and of the messages they quote.
    QSet<QString> notedQuoting;
    // The set of noted ids is shared by all lists for the same reason.
    for (int i = 0; i < kListCount; ++i) {
        MessageList *list = all[size_t(i)];
        if (!list || list->isEmpty())
            continue;
        for (const Slot &own : storage_) {
            if (!own.touched)
                continue;
            if (const SharedMessage *record = own.accepted ? nullptr : list->findShared(own.id)) {
                bool noted = notedQuoting.contains(own.id);
                update(*list, materialise(*record, own.target), noted);
                if (noted)
                    notedQuoting.insert(own.id);
            }
            // The bits date from the look-up. Quotes that came with this merge belong to accepted
            // records, which the first pass has already refreshed.
            if (!(own.quotedInLists & (1u << i)))
                continue;
            // A copy: updating a quote can change the index being walked.
            const QList<QString> quotingIds = list->quotingIds(own.id);
            for (const QString &quoting : quotingIds) {
                const Slot *quotingSlot = existingSlot(quoting);
                if (quotingSlot && quotingSlot->accepted)
                    continue;
                const SharedMessage *record = list->findShared(quoting);
                if (!record)
                    continue;
                // A quoting record outside the merge has its target read straight from the cache.
                // Calling slot() here would add to the storage being walked.
                const TargetVersion *known = quotingSlot ? quotingSlot->target : nullptr;
                if (!quotingSlot) {
                    const auto it = cache_.targetVersions.constFind(quoting);
                    known = it != cache_.targetVersions.cend() ? &*it : nullptr;
                }
                bool noted = notedQuoting.contains(quoting);
                update(*list, materialise(*record, known), noted);
                if (noted)
                    notedQuoting.insert(quoting);
            }
        }
    }
}

// The order matters: all slots and tracked marks first, then records, then loose reaction updates,
// then media updates, so that the updates meet the records of the same batch. The lists are
// written before the results are collected.
ReconcileResult Reconciler::run(QList<ImMessage> incoming, const QList<MediaUpdate> &mediaUpdates,
                                const QList<ReactionUpdate> &reactionUpdates) {
    // Slots point into the target versions, so they are detached from any
    // cache copy sharing them before the first slot is made.
    cache_.targetVersions.detach();
    // Most records name one id: their own.
    storage_.expect(size_t(incoming.size() + mediaUpdates.size() + reactionUpdates.size()));
    // The look-up holds pointers and may grow.
    slots_.reserve(incoming.size());
    QList<Incoming> entries;
    entries.reserve(incoming.size());
    for (ImMessage &moved : incoming) {
        Slot &own = slot(moved.messageId);
        // Replaces the record's id with the slot's equal string, so the two share their data.
        moved.messageId = own.id;
        Incoming entry{std::move(moved), &own};
        const ImMessage &record = *entry.record;
        // Two kinds of system event carry a message in their payload. It is used only if it can be
        // read and belongs to the same conversation as the event; otherwise the event is merged as
        // an ordinary record.
        if (record.isType(message_types::SystemEvent) && record.displayPayload) {
            const QString event = record.displayPayload->value(u"event"_s).toString();
            const bool reactions = event == u"message_reactions_updated";
            if (reactions || event == u"message_mutated") {
                // Inner records are applied once; events inside them are not unpacked again.
                auto inner = tryReadImMessage(record.displayPayload->value(u"message"_s));
                if (inner && inner->conversationId == record.conversationId) {
                    entry.innerSlot = &slot(inner->messageId);
                    entry.inner = SharedMessage(std::move(*inner));
                    entry.innerIsReactionUpdate = reactions;
                }
            }
        }
        noteTracked(*entry.record, *entry.slot);
        if (entry.inner)
            noteTracked(**entry.inner, *entry.innerSlot);
        entries.append(std::move(entry));
    }
    // The moved-from records are freed now, while they are still in the
    // processor cache.
    incoming = {};

    // The records are handed over, so that the merge holds the only copy and
    // edits them in place.
    for (Incoming &entry : entries) {
        // The event goes before the message inside it. For a reaction event only the inner
        // reactions are applied, so its other fields cannot change the message.
        processIncoming(std::move(entry.record), *entry.slot);
        if (!entry.inner)
            continue;
        if (entry.innerIsReactionUpdate)
            applyReactions(*entry.innerSlot, (*entry.inner)->reactionVersion, (*entry.inner)->reactions);
        else
            processIncoming(std::move(*entry.inner), *entry.innerSlot);
    }
    for (const ReactionUpdate &update : reactionUpdates)
        applyReactions(slot(update.messageId), update.reactionVersion, update.reactions);
    for (const MediaUpdate &update : mediaUpdates)
        applyMedia(update);

    ReconcileResult result;
    // Has to come before the loop below, which reads refused records from the lists and expects
    // them up to date.
    materialiseCache(result.changedIds);
    result.items.reserve(entries.size());
    // Results follow the incoming order. An id that came twice appears twice, both times with its
    // final copy. Removed messages, and refused ones that no list holds, yield nothing, and an
    // inner message is not returned on its own.
    for (const Incoming &entry : std::as_const(entries)) {
        const Slot &own = *entry.slot;
        if (own.target && own.target->removed)
            continue;
        // Cached records were materialised in place above; an accepted copy
        // equals the one its lists now hold.
        if (own.accepted)
            result.items.append(*own.accepted);
        else if (own.inLists)
            result.items.append(*cache_.findShared(own.id));
    }
    // Inserting can move the table's entries and leave slot targets dangling, so it waits until
    // only `newTarget` is still read.
    for (Slot &own : storage_) {
        if (own.newTarget)
            cache_.targetVersions.insert(own.id, std::move(*own.newTarget));
    }
    return result;
}

} // namespace

// Changes `cache` in place. Accepted messages that no list holds yet are handed back in the items,
// not added to a list.
ReconcileResult reconcileMessages(MessageCache &cache, QList<ImMessage> incoming,
                                  const QList<MediaUpdate> &mediaUpdates,
                                  const QList<ReactionUpdate> &reactionUpdates) {
    return Reconciler(cache).run(std::move(incoming), mediaUpdates, reactionUpdates);
}

// Removes messages from all lists and turns the quotes of them into deleted views. The target
// entries stay behind as markers, and the ids of the changed quoting records are returned.
QList<QString> removeMessages(MessageCache &cache, const QList<QString> &messageIds) {
    for (const QString &id : messageIds) {
        auto known = cache.targetVersions.find(id);
        // A message without an entry gets one too, so that a copy arriving later is recognised as
        // removed. Its version is read here, while the lists still hold the record.
        if (known == cache.targetVersions.end()) {
            TargetVersion entry;
            if (const ImMessage *record = cache.find(id))
                entry.currentVersion = record->currentVersion;
            known = cache.targetVersions.insert(id, std::move(entry));
        }
        TargetVersion &target = *known;
        target.terminal = true;
        target.removed = true;
        // A fresh view replaces the projection entirely instead of being laid over it, so no
        // earlier content remains.
        ImQuotedMessage removed;
        removed.messageId = id;
        removed.currentVersion = target.currentVersion;
        removed.quoteState = QuoteState::Unavailable;
        removed.sourceDisplayStatus = DisplayStatus::Deleted;
        target.projection = std::move(removed);
    }
    QList<QString> changed;
    for (MessageList *list : {&cache.messages, &cache.olderMessages,
                              cache.detached ? &cache.detached->messages : nullptr}) {
        if (!list)
            continue;
        // Done before the quotes are visited, so a removed message that quotes another removed one
        // is neither rewritten nor reported.
        list->remove(messageIds);
        for (const QString &id : messageIds) {
            // The first loop made sure that each id has an entry, and the table is not changed
            // again here, so the look-up succeeds and the reference stays valid.
            const Shared<ImQuotedMessage> &removed = cache.targetVersions.constFind(id)->projection;
            // A copy: replacing a quote can change the index being walked.
            const QList<QString> quotingIds = list->quotingIds(id);
            for (const QString &quoting : quotingIds) {
                const SharedMessage *record = list->findShared(quoting);
                // Quotes that already show the removed view are skipped and do not count as
                // changed.
                if (!record || !(*record)->quotedMessage || *(*record)->quotedMessage == *removed)
                    continue;
                SharedMessage copy = *record;
                copy.edit().quotedMessage = removed;
                list->replace(copy);
                // A quoting record can be in more than one list or quote handled here, but is
                // reported once.
                if (!changed.contains(quoting))
                    changed.append(quoting);
            }
        }
    }
    return changed;
}

// Empties the lists and drops the detached one. The target versions are kept, so messages loaded
// again are still checked against known versions and removals.
void clearMessages(MessageCache &cache) {
    cache.messages.clear();
    cache.olderMessages.clear();
    cache.detached.reset();
}

} // namespace plix
