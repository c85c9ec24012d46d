/*
 * Checks reaction options, merges a new catalog with the types known before, and converts the
 * result to and from stored JSON. isUsableReactionOption() is the shared gate: both applying a
 * catalog and reading a stored one drop options that fail it. Conflicts between options are a
 * separate matter, found only in applyReactionCatalog(), which throws instead of returning a
 * partial directory. Lookups search the merged knownTypes, so a type can be found after it has
 * left the catalog.
 */
#include "core/reactions/reaction_catalog.h"

#include "core/schema/schema.h"
#include "core/text/trim.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QSet>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

bool isIdCharacter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}

bool isValidId(QStringView id) {
    return !id.isEmpty() && id.size() <= kMaxReactionIdLength && std::all_of(id.begin(), id.end(), isIdCharacter);
}

// Every inline-emoji name the option claims.
QStringList namesOf(const ImReactionOption &option) {
    // May repeat a name, for instance when labelUs equals label; applyReactionCatalog() allows
    // repeats within one option.
    QStringList names{option.label};
    for (const auto &localized : {option.labelCn, option.labelUs}) {
        if (localized)
            names << *localized;
    }
    return names + option.aliases;
}

QJsonObject writeOption(const ImReactionOption &option) {
    QJsonObject out{{u"id"_s, option.id},
                    {u"renderType"_s, option.renderType},
                    {u"label"_s, option.label},
                    {u"description"_s, option.description}};
    // An unset optional leaves its key out instead of writing null.
    const auto put = [&out](const QString &key, const std::optional<QString> &value) {
        if (value)
            out.insert(key, *value);
    };
    put(u"emoji"_s, option.emoji);
    put(u"assetUrl"_s, option.assetUrl);
    put(u"labelCn"_s, option.labelCn);
    put(u"labelUs"_s, option.labelUs);
    if (!option.aliases.isEmpty())
        out.insert(u"aliases"_s, QJsonArray::fromStringList(option.aliases));
    return out;
}

QJsonArray writeOptions(const QList<ImReactionOption> &options) {
    QJsonArray out;
    for (const auto &option : options)
        out.append(writeOption(option));
    return out;
}

QList<ImReactionOption> readUsableOptions(const QJsonValue &value) {
    QList<ImReactionOption> out;
    for (const QJsonValue &item : value.toArray()) {
        // The try is inside the loop so that one unreadable entry costs only itself and not the
        // whole list. Exceptions other than ValidationError still pass through.
        try {
            auto option = readImReactionOption(item);
            if (isUsableReactionOption(option))
                out.append(std::move(option));
        } catch (const ValidationError &) {
            // a stored entry this version cannot read is left behind
        }
    }
    return out;
}

} // namespace

InvalidReactionCatalogError::InvalidReactionCatalogError(QString message)
    : Error(u"InvalidReactionCatalogError"_s, std::move(message)) {}

bool isInlineEmojiName(QStringView name) {
    if (name.isEmpty() || name.size() > 32)
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](QChar c) { return isIdCharacter(c) || c == u'-' || c == u'+'; });
}

bool isUsableReactionOption(const ImReactionOption &option) {
    if (!isValidId(option.id) || option.aliases.size() > kMaxReactionAliases)
        return false;
    // Labels are held to the same rule as aliases, so one capital letter or space in any of them
    // makes the whole option unusable.
    const QStringList names = namesOf(option);
    if (!std::all_of(names.begin(), names.end(), [](const QString &name) { return isInlineEmojiName(name); }))
        return false;
    // An image needs an https asset and a unicode type needs an emoji that is not blank. Any other
    // renderType is refused, so a new kind must be added here before it can appear.
    if (option.renderType == u"image")
        return option.assetUrl && option.assetUrl->startsWith(u"https://"_s);
    if (option.renderType == u"unicode")
        return option.emoji && !trim(*option.emoji).isEmpty();
    return false;
}

ReactionDirectory applyReactionCatalog(const ImReactionCatalog &catalog, const QList<ImReactionOption> &previousKnown) {
    QList<ImReactionOption> usable;
    QSet<QString> ids;
    QHash<QString, QString> owner; // inline-emoji name -> id
    for (const auto &option : catalog.types) {
        // Skipped before the conflict tests, so an unusable option can neither claim an id or name
        // nor cause the catalog to be rejected.
        if (!isUsableReactionOption(option))
            continue;
        if (ids.contains(option.id))
            throw InvalidReactionCatalogError(u"Two reaction types share one id"_s);
        ids.insert(option.id);
        for (const QString &name : namesOf(option)) {
            const auto claimed = owner.constFind(name);
            // Comparing ids lets one option list the same name twice; only a different owner is a
            // conflict.
            if (claimed != owner.cend() && *claimed != option.id)
                throw InvalidReactionCatalogError(u"Two reaction types claim one name"_s);
            owner.insert(name, option.id);
        }
        usable.append(option);
    }
    // A disabled catalog offers no types, but its usable ones stay in knownTypes, where
    // findReactionType() looks.
    ReactionDirectory directory{.types = catalog.enabled ? usable : QList<ImReactionOption>(), .knownTypes = usable};
    // The current catalog wins over earlier types. If it has "smile" with the alias "grin", an
    // earlier type with id "grin" is dropped, while an earlier "joy" with aliases "grin" and "lol"
    // stays and keeps only "lol". Each is taken by value because its aliases are edited.
    for (ImReactionOption earlier : previousKnown) {
        if (ids.contains(earlier.id) || owner.contains(earlier.id))
            continue;
        earlier.aliases.removeIf([&owner](const QString &alias) { return owner.contains(alias); });
        // Recorded so that an id repeated in previousKnown is added once, with the first entry
        // winning.
        ids.insert(earlier.id);
        directory.knownTypes.append(std::move(earlier));
    }
    return directory;
}

// The pointer refers into directory.knownTypes, so it is valid only while that directory lives and
// its list is unchanged. An unknown id gives null.
const ImReactionOption *findReactionType(const ReactionDirectory &directory, QStringView id) {
    for (const auto &option : directory.knownTypes) {
        if (option.id == id)
            return &option;
    }
    return nullptr;
}

// Catalog types are written as received, unusable ones included; filtering happens on reading.
QJsonValue writeStoredReactionDirectory(const ImReactionCatalog &catalog, const QList<ImReactionOption> &known) {
    return QJsonObject{
        {u"catalog"_s, QJsonObject{{u"enabled"_s, catalog.enabled}, {u"types"_s, writeOptions(catalog.types)}}},
        {u"knownTypes"_s, writeOptions(known)},
    };
}

// Missing or mistyped parts give a disabled catalog and empty lists, not an error. Duplicate ids
// and shared names are not looked for here.
StoredReactionDirectory readStoredReactionDirectory(const QJsonValue &value) {
    const QJsonObject stored = value.toObject();
    const QJsonObject catalog = stored.value(u"catalog"_s).toObject();
    return {.catalog = {.enabled = catalog.value(u"enabled"_s).toBool(),
                        .types = readUsableOptions(catalog.value(u"types"_s))},
            .knownTypes = readUsableOptions(stored.value(u"knownTypes"_s))};
}

} // namespace plix
