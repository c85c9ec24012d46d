#include "core/messages/reconcile.h"

#include "core/messages/message_rules.h"
#include "core/messages/message_schema.h"
#include "core/messages/quote_projection.h"

#include <QtCore/QSet>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace plix {

namespace {

qint64 reactionVersionOf(const std::optional<qint64> &version) { return version.value_or(-1); }

std::optional<qint64> largerVersion(std::optional<qint64> a, std::optional<qint64> b) {
    if (!a)
        return b;
    if (!b)
        return a;
    return std::max(*a, *b);
}

bool sameMediaId(const std::optional<ImImage> &a, const std::optional<ImImage> &b) {
    return a && b && a->mediaId && b->mediaId && *a->mediaId == *b->mediaId;
}

bool quoteTerminal(const ImQuotedMessage &view) {
    return isTerminalMessageStatus(view.sourceDisplayStatus) || view.quoteState == QuoteState::Recalled;
}

void dropContent(ImMessage &record) {
    record.displayPayload.reset();
    record.payloadImage.reset();
    record.displayTextPreview.reset();
    record.quotedMessage.reset();
    record.quotedMessageId.reset();
}

template<typename Field>
void overlay(Field &into, const Field &from) {
    if (from)
        into = from;
}

// `incoming` laid over `known` field by field. A copy that turns terminal
// takes no content over from the visible copy it replaces.
ImMessage overlayRecord(const ImMessage *known, const ImMessage &incoming) {
    if (!known)
        return incoming;
    ImMessage result = *known;
    result.messageId = incoming.messageId;
    result.conversationId = incoming.conversationId;
    result.conversationSeq = incoming.conversationSeq;
    result.messageType = incoming.messageType;
    overlay(result.clientMessageId, incoming.clientMessageId);
    overlay(result.senderParticipantId, incoming.senderParticipantId);
    overlay(result.senderEndpointId, incoming.senderEndpointId);
    overlay(result.currentVersion, incoming.currentVersion);
    if (incoming.displayStatus) {
        result.displayStatus = incoming.displayStatus;
        result.unknownDisplayStatus = incoming.unknownDisplayStatus;
    }
    overlay(result.serverReceivedAt, incoming.serverReceivedAt);
    overlay(result.editedAt, incoming.editedAt);
    overlay(result.recalledAt, incoming.recalledAt);
    overlay(result.reactionVersion, incoming.reactionVersion);
    overlay(result.reactions, incoming.reactions);
    overlay(result.deduplicated, incoming.deduplicated);
    if (incoming.isTerminal() && !known->isTerminal()) {
        result.displayPayload = incoming.displayPayload;
        result.payloadImage = incoming.payloadImage;
        result.displayTextPreview = incoming.displayTextPreview;
        result.quotedMessageId = incoming.quotedMessageId;
        result.quotedMessage = incoming.quotedMessage;
        return result;
    }
    if (incoming.displayPayload) {
        result.displayPayload = incoming.displayPayload;
        result.payloadImage = incoming.payloadImage;
    }
    overlay(result.displayTextPreview, incoming.displayTextPreview);
    overlay(result.quotedMessageId, incoming.quotedMessageId);
    overlay(result.quotedMessage, incoming.quotedMessage);
    return result;
}

class Reconciler {
public:
    explicit Reconciler(MessageCache &cache) : cache_(cache) {}

    ReconcileResult run(const QList<ImMessage> &incoming, const QList<MediaUpdate> &mediaUpdates,
                        const QList<ReactionUpdate> &reactionUpdates);

private:
    struct Incoming {
        const ImMessage *record;
        std::optional<ImMessage> inner;
        bool innerIsReactionUpdate = false;
    };

    std::array<const MessageList *, 3> lists() const {
        return {&cache_.messages, &cache_.olderMessages, cache_.detached ? &cache_.detached->messages : nullptr};
    }
    std::array<MessageList *, 3> mutableLists() {
        return {&cache_.messages, &cache_.olderMessages, cache_.detached ? &cache_.detached->messages : nullptr};
    }

    const ImMessage *current(const QString &id) const {
        const auto it = accepted_.constFind(id);
        return it != accepted_.cend() ? &*it : cache_.find(id);
    }
    TargetVersion *target(const QString &id);
    bool isMediaTracked(const QString &id);
    void noteTracked(const ImMessage &record);

    void applyReactions(const ReactionUpdate &update);
    void processIncoming(const ImMessage &incoming);
    void acceptTracked(const ImMessage &record, const ImMessage *cached, TargetVersion *known);
    bool recordTarget(const QString &id, ImQuotedMessage candidate, bool tracked,
                      const ImQuotedMessage *previousQuote);
    void applyMedia(const MediaUpdate &update);
    void applyInner(const Incoming &entry);

    ImMessage materialise(ImMessage record) const;
    void materialiseCache(QList<QString> &changed);

    MessageCache &cache_;
    QHash<QString, ImMessage> accepted_;
    QSet<QString> touched_;
    QSet<QString> incomingTracked_;
};

TargetVersion *Reconciler::target(const QString &id) {
    auto it = cache_.targetVersions.find(id);
    if (it != cache_.targetVersions.end())
        return &*it;
    // What the cache holds of a message counts as known even before it has a
    // target entry, so a late older copy cannot replace it.
    const ImMessage *record = current(id);
    if (!record)
        return nullptr;
    TargetVersion entry;
    entry.currentVersion = record->currentVersion;
    entry.terminal = record->isTerminal();
    entry.reactionVersion = record->reactionVersion;
    entry.reactions = record->reactions;
    entry.projection = buildQuoteProjection(*record, nullptr);
    return &*cache_.targetVersions.insert(id, std::move(entry));
}

void Reconciler::noteTracked(const ImMessage &record) {
    if (record.isType(message_types::Image) && record.payloadImage && record.payloadImage->mediaId)
        incomingTracked_.insert(record.messageId);
    if (record.quotedMessage && record.quotedMessage->image && record.quotedMessage->image->isManaged())
        incomingTracked_.insert(record.quotedMessage->messageId);
}

bool Reconciler::isMediaTracked(const QString &id) {
    if (incomingTracked_.contains(id))
        return true;
    for (const MessageList *list : lists()) {
        if (!list)
            continue;
        if (list->quotesWithManagedImage(id))
            return true;
        if (const ImMessage *record = list->find(id);
            record && record->isType(message_types::Image) && record->payloadImage && record->payloadImage->mediaId)
            return true;
    }
    const auto known = cache_.targetVersions.constFind(id);
    return known != cache_.targetVersions.cend() && known->projection.image && known->projection.image->mediaId;
}

void Reconciler::applyReactions(const ReactionUpdate &update) {
    if (!update.reactionVersion)
        return;
    TargetVersion *known = target(update.messageId);
    if (known && (known->terminal || known->removed))
        return;
    const ImMessage *record = current(update.messageId);
    const qint64 newest = std::max(known ? reactionVersionOf(known->reactionVersion) : -1,
                                   record ? reactionVersionOf(record->reactionVersion) : -1);
    if (*update.reactionVersion <= newest)
        return;
    const QList<ImReaction> reactions = update.reactions.value_or(QList<ImReaction>{});
    if (!known) {
        known = &*cache_.targetVersions.insert(update.messageId, TargetVersion{});
        known->projection.messageId = update.messageId;
    }
    known->reactionVersion = update.reactionVersion;
    known->reactions = reactions;
    if (record) {
        ImMessage copy = *record;
        copy.reactionVersion = update.reactionVersion;
        copy.reactions = reactions;
        accepted_.emplace(update.messageId, std::move(copy));
    }
}

bool Reconciler::recordTarget(const QString &id, ImQuotedMessage candidate, bool tracked,
                              const ImQuotedMessage *previousQuote) {
    TargetVersion *known = target(id);
    const bool candidateTerminal = quoteTerminal(candidate);
    if (!known) {
        if (candidate.mediaDeferred.value_or(false) && previousQuote)
            fillDeferredMedia(candidate, *previousQuote);
        TargetVersion entry;
        entry.currentVersion = candidate.currentVersion;
        entry.terminal = candidateTerminal;
        entry.projection = overlayProjection(ImQuotedMessage{}, candidate);
        cache_.targetVersions.insert(id, std::move(entry));
        touched_.insert(id);
        return true;
    }
    const bool accepted =
        acceptsMessageVersion({known->currentVersion, known->terminal}, {candidate.currentVersion, candidateTerminal})
        || (tracked && candidateTerminal && !known->terminal);
    if (!accepted) {
        // A newer revision of the same image always wins, even on an old copy.
        if (!known->terminal && known->projection.image && sameMediaId(known->projection.image, candidate.image)) {
            auto merged = mergeImageProjection(*known->projection.image, *candidate.image);
            if (merged != *known->projection.image) {
                known->projection.image = merged;
                touched_.insert(id);
            }
        }
        return false;
    }
    if (candidate.mediaDeferred.value_or(false) && !fillDeferredMedia(candidate, known->projection) && previousQuote)
        fillDeferredMedia(candidate, *previousQuote);
    if (!candidateTerminal && candidate.image && candidate.image->isManaged() && known->projection.image)
        candidate.image = mergeImageProjection(*known->projection.image, *candidate.image);
    TargetVersion next = *known;
    next.currentVersion = tracked ? largerVersion(known->currentVersion, candidate.currentVersion)
                                  : (candidate.currentVersion ? candidate.currentVersion : known->currentVersion);
    next.terminal = candidateTerminal || known->terminal;
    next.projection = overlayProjection(known->projection, candidate);
    if (next != *known) {
        *known = std::move(next);
        touched_.insert(id);
    }
    return true;
}

void Reconciler::acceptTracked(const ImMessage &record, const ImMessage *cached, TargetVersion *known) {
    const VersionState knownState = known ? VersionState{known->currentVersion, known->terminal}
                                          : (cached ? VersionState{cached->currentVersion, cached->isTerminal()}
                                                    : VersionState{});
    const bool incomingTerminal = record.isTerminal();
    if (knownState.terminal && !incomingTerminal)
        return;
    const bool accepted = acceptsMessageVersion(knownState, {record.currentVersion, incomingTerminal})
        || (incomingTerminal && !knownState.terminal);

    std::optional<ImMessage> result;
    if (accepted && incomingTerminal) {
        result = overlayRecord(cached, record);
        result->currentVersion = largerVersion(largerVersion(knownState.currentVersion, record.currentVersion),
                                               cached ? cached->currentVersion : std::nullopt);
        if (result->isType(message_types::Image))
            dropContent(*result);
    } else if (accepted || cached) {
        result = accepted ? overlayRecord(cached, record) : *cached;
        std::optional<ImImage> image = cached ? cached->payloadImage : std::nullopt;
        if (!image && accepted)
            image = record.payloadImage;
        if (known && known->projection.image) {
            const ImImage &targetImage = *known->projection.image;
            const bool usable = !(targetImage.isReady() && !targetImage.hasUrl());
            if (usable && sameMediaId(image, known->projection.image))
                image = mergeImageProjection(*image, targetImage);
        }
        if (record.payloadImage && (accepted || sameMediaId(image, record.payloadImage)))
            image = mergeImageProjection(image, record.payloadImage);
        if (result->isType(message_types::Image) || image)
            result->payloadImage = image;
    }
    if (!result)
        return;
    const bool passes =
        recordTarget(record.messageId, buildQuoteProjection(*result, known ? &known->projection : nullptr), true,
                     nullptr);
    known = target(record.messageId);
    if (!passes && !(cached && known && !known->terminal))
        return;
    accepted_.emplace(record.messageId, std::move(*result));
}

void Reconciler::processIncoming(const ImMessage &incoming) {
    const QString &id = incoming.messageId;
    applyReactions(reactionUpdateOf(incoming));
    TargetVersion *known = target(id);
    if (known && known->removed)
        return;
    const ImMessage *cached = current(id);
    const SharedOptional<ImQuotedMessage> previousQuote = cached ? cached->quotedMessage : SharedOptional<ImQuotedMessage>();
    ImMessage record = incoming;
    if (record.quotedMessage && record.quotedMessage->mediaDeferred.value_or(false) && previousQuote)
        fillDeferredMedia(record.quotedMessage.edit(), *previousQuote);

    // A copy never replaces the reaction set of its version or a newer one.
    const qint64 targetReactions = known ? reactionVersionOf(known->reactionVersion) : -1;
    const qint64 cachedReactions = cached ? reactionVersionOf(cached->reactionVersion) : -1;
    const qint64 knownReactions = std::max(targetReactions, cachedReactions);
    if (knownReactions >= 0 && knownReactions >= reactionVersionOf(record.reactionVersion)) {
        if (targetReactions >= cachedReactions) {
            record.reactionVersion = known->reactionVersion;
            record.reactions = known->reactions;
        } else {
            record.reactionVersion = cached->reactionVersion;
            record.reactions = cached->reactions;
        }
    }

    if (!isMediaTracked(id)) {
        if (recordTarget(id, buildQuoteProjection(record, known ? &known->projection : nullptr), false, nullptr)) {
            accepted_.emplace(id, overlayRecord(cached, record));
        }
    } else {
        acceptTracked(record, cached, known);
    }

    if (record.quotedMessage) {
        const QString quotedId = record.quotedMessage->messageId;
        const ImQuotedMessage *previous =
            previousQuote && previousQuote->messageId == quotedId ? &*previousQuote : nullptr;
        recordTarget(quotedId, *record.quotedMessage, isMediaTracked(quotedId), previous);
    }
}

void Reconciler::applyMedia(const MediaUpdate &update) {
    if (!update.image.mediaId)
        return;
    TargetVersion *known = target(update.messageId);
    if (known && (known->terminal || known->removed))
        return;
    const ImMessage *record = current(update.messageId);
    if (record && record->isTerminal())
        return;
    if (record) {
        if (!sameMediaId(record->payloadImage, update.image))
            return;
        ImMessage copy = *record;
        copy.payloadImage = update.image;
        processIncoming(copy);
        return;
    }
    if (!known || !sameMediaId(known->projection.image, update.image))
        return;
    auto merged = mergeImageProjection(*known->projection.image, update.image);
    if (merged != *known->projection.image) {
        known->projection.image = merged;
        touched_.insert(update.messageId);
    }
}

ImMessage Reconciler::materialise(ImMessage record) const {
    const auto known = cache_.targetVersions.constFind(record.messageId);
    if (known != cache_.targetVersions.cend()) {
        if (known->terminal && !record.isTerminal()) {
            record.currentVersion = known->currentVersion;
            const auto status = known->projection.sourceDisplayStatus;
            record.displayStatus = isTerminalMessageStatus(status) ? *status : DisplayStatus::Recalled;
            record.unknownDisplayStatus.clear();
            dropContent(record);
            return record;
        }
        if (!record.isTerminal() && record.payloadImage && record.payloadImage->isManaged()
            && sameMediaId(record.payloadImage, known->projection.image))
            record.payloadImage = mergeImageProjection(*record.payloadImage, *known->projection.image);
    }
    if (record.quotedMessage && touched_.contains(record.quotedMessage->messageId)) {
        const auto quoted = cache_.targetVersions.constFind(record.quotedMessage->messageId);
        if (quoted != cache_.targetVersions.cend())
            record.quotedMessage = quoted->projection;
    }
    return record;
}

void Reconciler::materialiseCache(QList<QString> &changed) {
    QSet<QString> changedSet;
    auto update = [&](MessageList &list, const ImMessage &next) {
        if (list.update(next) && !changedSet.contains(next.messageId)) {
            changedSet.insert(next.messageId);
            changed.append(next.messageId);
        }
    };
    for (auto it = accepted_.begin(); it != accepted_.end(); ++it) {
        *it = materialise(std::move(*it));
        for (MessageList *list : mutableLists()) {
            if (list)
                update(*list, *it);
        }
    }
    for (MessageList *list : mutableLists()) {
        if (!list)
            continue;
        for (const QString &id : std::as_const(touched_)) {
            if (!accepted_.contains(id)) {
                if (const ImMessage *record = list->find(id))
                    update(*list, materialise(*record));
            }
            for (const QString &quoting : list->quotingIds(id)) {
                if (accepted_.contains(quoting))
                    continue;
                if (const ImMessage *record = list->find(quoting))
                    update(*list, materialise(*record));
            }
        }
    }
}

void Reconciler::applyInner(const Incoming &entry) {
    if (!entry.inner)
        return;
    if (entry.innerIsReactionUpdate)
        applyReactions(reactionUpdateOf(*entry.inner));
    else
        processIncoming(*entry.inner);
}

ReconcileResult Reconciler::run(const QList<ImMessage> &incoming, const QList<MediaUpdate> &mediaUpdates,
                                const QList<ReactionUpdate> &reactionUpdates) {
    QList<Incoming> entries;
    entries.reserve(incoming.size());
    for (const ImMessage &record : incoming) {
        Incoming entry{&record, std::nullopt, false};
        if (record.isType(message_types::SystemEvent) && record.displayPayload) {
            const QString event = record.displayPayload->value(u"event"_s).toString();
            const bool reactions = event == u"message_reactions_updated";
            if (reactions || event == u"message_mutated") {
                // Inner records are applied once; events inside them are not unpacked again.
                auto inner = tryReadImMessage(record.displayPayload->value(u"message"_s));
                if (inner && inner->conversationId == record.conversationId) {
                    entry.inner = std::move(inner);
                    entry.innerIsReactionUpdate = reactions;
                }
            }
        }
        noteTracked(*entry.record);
        if (entry.inner)
            noteTracked(*entry.inner);
        entries.append(std::move(entry));
    }

    for (const Incoming &entry : std::as_const(entries)) {
        processIncoming(*entry.record);
        applyInner(entry);
    }
    for (const ReactionUpdate &update : reactionUpdates)
        applyReactions(update);
    for (const MediaUpdate &update : mediaUpdates)
        applyMedia(update);

    ReconcileResult result;
    materialiseCache(result.changedIds);
    result.items.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString &id = entries[i].record->messageId;
        const auto known = cache_.targetVersions.constFind(id);
        if (known != cache_.targetVersions.cend() && known->removed)
            continue;
        // Cached records were materialised in place above.
        const ImMessage *cached = cache_.find(id);
        if (cached) {
            result.items.append(*cached);
        } else if (const auto copy = accepted_.constFind(id); copy != accepted_.cend()) {
            result.items.append(*copy);
        }
    }
    return result;
}

} // namespace

ReconcileResult reconcileMessages(MessageCache &cache, const QList<ImMessage> &incoming,
                                  const QList<MediaUpdate> &mediaUpdates,
                                  const QList<ReactionUpdate> &reactionUpdates) {
    return Reconciler(cache).run(incoming, mediaUpdates, reactionUpdates);
}

QList<QString> removeMessages(MessageCache &cache, const QList<QString> &messageIds) {
    for (const QString &id : messageIds) {
        auto known = cache.targetVersions.find(id);
        if (known == cache.targetVersions.end()) {
            TargetVersion entry;
            if (const ImMessage *record = cache.find(id))
                entry.currentVersion = record->currentVersion;
            known = cache.targetVersions.insert(id, entry);
        }
        known->terminal = true;
        known->removed = true;
        ImQuotedMessage removed;
        removed.messageId = id;
        removed.currentVersion = known->currentVersion;
        removed.quoteState = QuoteState::Unavailable;
        removed.sourceDisplayStatus = DisplayStatus::Deleted;
        known->projection = removed;
    }
    QList<QString> changed;
    for (MessageList *list : {&cache.messages, &cache.olderMessages,
                              cache.detached ? &cache.detached->messages : nullptr}) {
        if (!list)
            continue;
        list->remove(messageIds);
        for (const QString &id : messageIds) {
            const ImQuotedMessage &removed = cache.targetVersions.constFind(id)->projection;
            for (const QString &quoting : list->quotingIds(id)) {
                const ImMessage *record = list->find(quoting);
                if (!record || !record->quotedMessage || *record->quotedMessage == removed)
                    continue;
                ImMessage copy = *record;
                copy.quotedMessage = removed;
                list->replace(copy);
                if (!changed.contains(quoting))
                    changed.append(quoting);
            }
        }
    }
    return changed;
}

void clearMessages(MessageCache &cache) {
    cache.messages.clear();
    cache.olderMessages.clear();
    cache.detached.reset();
}

} // namespace plix
