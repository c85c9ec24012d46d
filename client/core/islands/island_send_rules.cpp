/*
 * Applies the island's capabilities to three actions: opening a screen, sending a message and
 * sending or saving a favorite. Sends collect the capabilities their content needs and test each
 * one, then check the text length. A favorite passes its own checks first and ends in the same
 * send rule.
 */
#include "core/islands/island_send_rules.h"

#include "core/text/unicode_length.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

const QString kTextItemType = u"TEXT"_s;

// The slash test keeps "/notebook/1" in and "/notebooks" out; the size test before it keeps the
// index in range.
bool isOrUnder(QStringView path, QStringView root) {
    return path == root || (path.startsWith(root) && path.size() > root.size() && path[root.size()] == u'/');
}

} // namespace

std::optional<IslandCapability> capabilityForRoute(QStringView path) {
    if (const qsizetype end = path.indexOf(u'?'); end >= 0)
        path = path.left(end);
    if (const qsizetype end = path.indexOf(u'#'); end >= 0)
        path = path.left(end);
    // Runs after the query and fragment are cut, so "/nbti/?a=1" first becomes "/nbti/" and then
    // "/nbti".
    while (path.endsWith(u'/'))
        path.chop(1);
    if (isOrUnder(path, u"/notebook"))
        return IslandCapability::Notebook;
    if (path == u"/divination")
        return IslandCapability::Metaphysics;
    if (path == u"/nbti")
        return IslandCapability::Nbti;
    // Trailing slashes are already gone, so this needs something after the slash: a bare
    // "/oyster/" has become "/oyster" and needs no capability.
    if (path.startsWith(u"/oyster/"))
        return IslandCapability::OysterGame;
    if (path == u"/game/host")
        return IslandCapability::Game;
    return std::nullopt;
}

const QString &islandSendBlockToast(IslandSendBlock block) {
    return block == IslandSendBlock::TextTooLong ? kIslandTextTooLongToast : kIslandUnsupportedToast;
}

std::optional<IslandSendBlock> islandSendBlock(const IslandOwnership &ownership, const IslandSendContent &content) {
    QList<IslandCapability> needed = content.media;
    if (!content.text.isEmpty())
        needed.append(IslandCapability::Text);
    if (content.hasQuote)
        needed.append(IslandCapability::Quote);
    // Capabilities are tested before length, so an overlong text on an island without Text reports
    // Unsupported. Content with no text, quote or media needs nothing and passes.
    for (IslandCapability capability : std::as_const(needed)) {
        if (!islandCapability(ownership, capability))
            return IslandSendBlock::Unsupported;
    }
    // Exactly 4000 code points still pass. The limit also covers listed collaboration groups.
    if (ownership.status == IslandOwnershipStatus::Listed && codePointLength(content.text) > kListedIslandMaxTextLength)
        return IslandSendBlock::TextTooLong;
    return std::nullopt;
}

bool canFavoriteIslandMessage(QStringView itemType, bool crossRegion) {
    return !crossRegion || itemType == kTextItemType;
}

std::optional<IslandSendBlock> islandFavoriteSendBlock(const IslandOwnership &ownership,
                                                       const IslandFavoriteItem &item) {
    if (!islandCapability(ownership, IslandCapability::Favorite))
        return IslandSendBlock::Unsupported;
    // Ends the check for collaboration groups and for islands that are not listed, so neither the
    // text-only rule nor the length limit applies to their favorites here.
    if (!isCrossRegionIsland(ownership))
        return std::nullopt;
    if (item.itemType != kTextItemType || !islandCapability(ownership, IslandCapability::Text))
        return IslandSendBlock::Unsupported;
    // The payload text wins whenever it is present, even when empty; contentText is used only when
    // it is absent.
    return islandSendBlock(ownership, {item.payloadText.value_or(item.contentText), false, {}});
}

} // namespace plix
