/*
 * Builds the storage keys and the JSON texts in which pins outlive a run of the program. The cloud
 * record holds the last snapshot together with the unsent and unconfirmed changes, so that work
 * cut short can be taken up again; the legacy record is just a set. Decoding never throws on
 * malformed text: it gives back whatever parts can still be used.
 */
#include "core/pins/pinned_islands_cache.h"

#include "core/http/request_url.h"
#include "core/schema/schema.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

QString userPart(const QString &userNo) {
    return userNo.isEmpty() ? u"anon"_s : userNo;
}

// Text that is not JSON, or whose top level is not an object, gives an empty object, so the
// decoders treat it like a record with no fields.
QJsonObject parseObject(const QString &text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QString compact(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A change is kept only if all three fields are valid. An expectedRevision of -1 drops it, since
// the store compares that number with snapshot revisions to decide the outcome.
std::optional<PendingPinChange> readPending(const QJsonValue &value) {
    const QJsonObject o = value.toObject();
    const QJsonValue id = o.value(u"conversationId"_s);
    const QJsonValue target = o.value(u"target"_s);
    if (!id.isString() || !target.isBool())
        return std::nullopt;
    try {
        const qint64 revision = schema::integerIn(0, schema::kMaxSafeInteger)(o.value(u"expectedRevision"_s));
        return PendingPinChange{id.toString(), target.toBool(), revision};
    } catch (const ValidationError &) {
        return std::nullopt;
    }
}

} // namespace

QString cloudPinnedIslandsStorageKey(const QString &apiOrigin, const QString &userNo) {
    return u"@plix/pinned_islands_cloud_v1:"_s + encodeUriComponent(apiOrigin) + u":"_s +
           encodeUriComponent(userPart(userNo));
}

// The user part goes in unencoded here, unlike in the cloud key. Changing either key's form would
// leave sets already stored out of reach.
QString pinnedIslandsStorageKey(const QString &userNo) {
    return u"@plix/pinned_islands_v1:"_s + userPart(userNo);
}

QString encodeCloudPinsCache(const CloudPinsCache &cache) {
    QJsonObject record{{u"confirmedCloud"_s, true}, {u"uncertain"_s, cache.uncertain}};
    // A missing snapshot is written as null, which the decoder takes for an unreadable one.
    record.insert(u"snapshot"_s, cache.snapshot ? QJsonValue(islandPinsSnapshotJson(*cache.snapshot))
                                                : QJsonValue(QJsonValue::Null));
    if (cache.pending) {
        record.insert(u"pending"_s, QJsonObject{{u"conversationId"_s, cache.pending->conversationId},
                                                {u"target"_s, cache.pending->target},
                                                {u"expectedRevision"_s, cache.pending->expectedRevision}});
    } else {
        record.insert(u"pending"_s, QJsonValue::Null);
    }
    // An array keeps the order the changes were asked in.
    QJsonArray queued;
    for (const auto &entry : cache.queued.entries())
        queued.append(QJsonObject{{u"conversationId"_s, entry.conversationId}, {u"pinned"_s, entry.pinned}});
    record.insert(u"queued"_s, queued);
    return compact(record);
}

std::optional<CloudPinsCache> decodeCloudPinsCache(const QString &text) {
    const QJsonObject record = parseObject(text);
    // A strict comparison: a missing field, 1 or the string "true" all mean that this is no cloud
    // record.
    if (record.value(u"confirmedCloud"_s) != QJsonValue(true))
        return std::nullopt;
    CloudPinsCache cache;
    try {
        cache.snapshot = readIslandPinsSnapshot(record.value(u"snapshot"_s));
    } catch (const ValidationError &) {
        // Pending and queued changes are left out too, as there is no snapshot to lay them over.
        // The caller still learns that the service once confirmed pins, which is why this is not
        // nullopt.
        return cache;
    }
    cache.uncertain = record.value(u"uncertain"_s).toBool();
    cache.pending = readPending(record.value(u"pending"_s));
    // Read in array order, so the queue is rebuilt in the order it was written; an entry without a
    // usable id or state is skipped.
    for (const QJsonValue &item : record.value(u"queued"_s).toArray()) {
        const QJsonValue id = item.toObject().value(u"conversationId"_s);
        const QJsonValue pinned = item.toObject().value(u"pinned"_s);
        if (id.isString() && !id.toString().isEmpty() && pinned.isBool())
            cache.queued.set(id.toString(), pinned.toBool());
    }
    return cache;
}

QString encodeLegacyPins(const QSet<QString> &pinned) {
    QJsonObject record;
    for (const QString &conversationId : pinned)
        record.insert(conversationId, true);
    return compact(record);
}

QSet<QString> decodeLegacyPins(const QString &text) {
    QSet<QString> pinned;
    const QJsonObject record = parseObject(text);
    for (auto it = record.begin(); it != record.end(); ++it) {
        if (it.value() == QJsonValue(true))
            pinned.insert(it.key());
    }
    return pinned;
}

} // namespace plix
