#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <array>
#include <cstdint>
#include <optional>

namespace plix {

// What an island may allow, in the service's order.
enum class IslandCapability : std::uint8_t {
    GroupChat,
    Text,
    Quote,
    BuiltinSticker,
    Recall,
    MessageReactions,
    MemberProfile,
    GroupTitle,
    AgentProfile,
    RandomStickerRps,
    RandomStickerDice,
    RandomStickerFood,
    Notebook,
    NotebookWrite,
    Reminder,
    ReminderWrite,
    Photo,
    PhotoWrite,
    Image,
    Video,
    Voice,
    Game,
    Home,
    Gift,
    Favorite,
    DirectAi,
    CustomSticker,
    MessageSearch,
    MessageEdit,
    Nbti,
    Metaphysics,
    GameplayEvents,
    AgentPersona,
    AgentPersonaWrite,
    AgentReplyMode,
    AgentReplyModeWrite,
    AgentWallet,
    GroupInvite,
    Archive,
    OysterGame,
};

inline constexpr int kIslandCapabilityCount = 40;

// The wire names, indexed by IslandCapability.
inline constexpr std::array<QStringView, kIslandCapabilityCount> ISLAND_CAPABILITIES = {
    u"group_chat", u"text", u"quote", u"builtin_sticker", u"recall", u"message_reactions", u"member_profile",
    u"group_title", u"agent_profile", u"random_sticker.rps", u"random_sticker.dice", u"random_sticker.food",
    u"notebook", u"notebook.write", u"reminder", u"reminder.write", u"photo", u"photo.write", u"image", u"video",
    u"voice", u"game", u"home", u"gift", u"favorite", u"direct_ai", u"custom_sticker", u"message_search",
    u"message_edit", u"nbti", u"metaphysics", u"gameplay_events", u"agent_persona", u"agent_persona.write",
    u"agent_reply_mode", u"agent_reply_mode.write", u"agent_wallet", u"group_invite", u"archive", u"oyster_game",
};

QStringView islandCapabilityName(IslandCapability capability);
// Names the service may add later read as nullopt.
std::optional<IslandCapability> islandCapabilityFromName(QStringView name);

// A set of capabilities as one bit each.
class IslandCapabilitySet {
public:
    constexpr IslandCapabilitySet() = default;
    constexpr IslandCapabilitySet(std::initializer_list<IslandCapability> capabilities) {
        for (IslandCapability c : capabilities)
            bits_ |= bit(c);
    }
    // Unknown names are skipped.
    static IslandCapabilitySet fromNames(const QList<QString> &names);

    constexpr bool contains(IslandCapability c) const { return bits_ & bit(c); }
    constexpr void insert(IslandCapability c) { bits_ |= bit(c); }
    constexpr IslandCapabilitySet operator&(IslandCapabilitySet other) const { return fromBits(bits_ & other.bits_); }
    constexpr bool operator==(const IslandCapabilitySet &) const = default;

private:
    static constexpr std::uint64_t bit(IslandCapability c) { return std::uint64_t(1) << unsigned(c); }
    static constexpr IslandCapabilitySet fromBits(std::uint64_t bits) {
        IslandCapabilitySet set;
        set.bits_ = bits;
        return set;
    }
    std::uint64_t bits_ = 0;
};

// Allowed while the island list has not loaded or failed to load.
inline constexpr IslandCapabilitySet kBaselineIslandCapabilities = {
    IslandCapability::GroupChat, IslandCapability::Text,   IslandCapability::Quote,
    IslandCapability::BuiltinSticker, IslandCapability::Recall, IslandCapability::MessageReactions,
};

// A change of any of these makes message views render again.
inline constexpr IslandCapabilitySet kRenderingIslandCapabilities = {
    IslandCapability::Image,           IslandCapability::Video,           IslandCapability::Voice,
    IslandCapability::CustomSticker,   IslandCapability::RandomStickerRps, IslandCapability::RandomStickerDice,
    IslandCapability::RandomStickerFood, IslandCapability::Game,          IslandCapability::Gift,
    IslandCapability::Reminder,        IslandCapability::Photo,
};

// Collaboration groups list the read form of a few write capabilities.
IslandCapability collaborationGroupAlias(IslandCapability capability);

// Whether two capability lists differ in what messages render; an absent
// list allows everything.
bool renderingCapabilitiesChanged(const std::optional<IslandCapabilitySet> &previous,
                                  const std::optional<IslandCapabilitySet> &next);

} // namespace plix
