#pragma once

// The reaction types the service offers, checked before use. A catalog that
// contradicts itself (one id twice, one inline-emoji name claimed by two ids)
// is refused whole, so the directory shown never mixes two meanings of a name.

#include "core/errors/error.h"
#include "core/messages/catalog_schema.h"

#include <QtCore/QJsonValue>
#include <QtCore/QList>

namespace plix {

class InvalidReactionCatalogError : public Error {
public:
    explicit InvalidReactionCatalogError(QString message);
};

inline constexpr int kMaxReactionIdLength = 64;
inline constexpr int kMaxReactionAliases = 32;

// A name inline emoji are written with in chat text (":name:"): 1 to 32
// characters of "a"-"z", "0"-"9", "_", "-" and "+".
bool isInlineEmojiName(QStringView name);
// An option this client can show: id, names and how it renders all valid.
bool isUsableReactionOption(const ImReactionOption &option);

struct ReactionDirectory {
    QList<ImReactionOption> types;      // offered now (none when the catalog is disabled)
    QList<ImReactionOption> knownTypes; // everything that may still be on old messages
    bool operator==(const ReactionDirectory &) const = default;
};

// The directory after `catalog`, keeping what `previousKnown` knew that the
// catalog does not contradict. Throws InvalidReactionCatalogError.
ReactionDirectory applyReactionCatalog(const ImReactionCatalog &catalog, const QList<ImReactionOption> &previousKnown);

// The option of that id among the known types, or nullptr.
const ImReactionOption *findReactionType(const ReactionDirectory &directory, QStringView id);

// What the directory store keeps: {catalog, knownTypes}.
QJsonValue writeStoredReactionDirectory(const ImReactionCatalog &catalog, const QList<ImReactionOption> &known);
struct StoredReactionDirectory {
    ImReactionCatalog catalog;
    QList<ImReactionOption> knownTypes;
};
StoredReactionDirectory readStoredReactionDirectory(const QJsonValue &value);

} // namespace plix
