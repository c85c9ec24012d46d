/*
 * Reads meme and reaction catalogs from JSON into plain structs. The readers of single entries
 * throw on a bad field, and the lenient list readers around them drop that entry and keep the
 * others. Nothing here catches a validation error, so whoever calls a single-entry reader directly
 * must be ready for one.
 */
#include "core/messages/catalog_schema.h"

#include "core/schema/schema.h"

namespace plix {

namespace {

const auto readMediaKind = schema::oneOf({u"STATIC_IMAGE", u"MOTION"});
const auto readMediaType = schema::oneOf({u"image/webp", u"image/gif"});

qint64 positiveInteger(const QJsonValue &value) { return schema::integerIn(1, schema::kMaxSafeInteger)(value); }

MemeCatalogItem readItem(const QJsonValue &value, bool custom) {
    schema::Object o(value);
    MemeCatalogItem item;
    item.id = o.required("id", schema::nonEmptyId);
    item.filename = o.required("filename", schema::string);
    item.url = o.required("url", schema::nonEmptyString);
    // A custom item must carry "CUSTOM"; a catalog item may omit `source` or send null, yet any
    // other value still fails it.
    if (custom)
        item.source = o.required("source", schema::literal("CUSTOM"));
    else
        item.source = o.nullish("source", schema::literal("CUSTOM")).toOptional();
    item.mediaKind = o.required("mediaKind", readMediaKind);
    item.mediaType = o.required("mediaType", readMediaType);
    // Absent and null both mean no duration, but a 0 fails the item, since positiveInteger starts
    // at 1.
    item.durationMs = o.nullish("durationMs", positiveInteger).toOptional();
    item.cacheKey = o.required("cacheKey", schema::nonEmptyString);
    return item;
}

MemeCatalogGroup readGroup(const QJsonValue &value) {
    schema::Object o(value);
    MemeCatalogGroup group;
    group.id = o.required("id", positiveInteger);
    group.name = o.required("name", schema::string);
    group.iconUrl = o.required("iconUrl", schema::string);
    group.custom = o.required("custom", schema::boolean);
    // Bad memes are skipped one by one, but a missing `memes` array fails the group, which
    // readMemeCatalog then drops.
    group.memes = o.required("memes", schema::lenientArrayOf(readMemeCatalogItem)).items;
    return group;
}

} // namespace

MemeCatalogItem readMemeCatalogItem(const QJsonValue &value) { return readItem(value, false); }

MemeCatalogItem readCustomMemeCatalogItem(const QJsonValue &value) { return readItem(value, true); }

QList<MemeCatalogGroup> readMemeCatalog(const QJsonValue &value) { return schema::readLenientArray(value, readGroup).items; }

ImReactionOption readImReactionOption(const QJsonValue &value) {
    schema::Object o(value);
    ImReactionOption option;
    option.id = o.required("id", schema::nonEmptyId);
    option.renderType = o.required("renderType", schema::string);
    option.label = o.required("label", schema::string);
    option.description = o.required("description", schema::string);
    option.emoji = o.nullish("emoji", schema::string).toOptional();
    option.assetUrl = o.nullish("assetUrl", schema::string).toOptional();
    // Missing or null aliases become an empty list, so readers of the option need no separate
    // case.
    option.aliases = o.nullish("aliases", schema::arrayOf(schema::string)).valueOr(QStringList{});
    option.labelCn = o.nullish("labelCn", schema::string).toOptional();
    option.labelUs = o.nullish("labelUs", schema::string).toOptional();
    return option;
}

ImReactionCatalog readImReactionCatalog(const QJsonValue &value) {
    schema::Object o(value);
    ImReactionCatalog catalog;
    catalog.enabled = o.required("enabled", schema::boolean);
    // Bad options are skipped, while a missing `types` or `enabled` fails the whole catalog.
    catalog.types = o.required("types", schema::lenientArrayOf(readImReactionOption)).items;
    return catalog;
}

} // namespace plix
