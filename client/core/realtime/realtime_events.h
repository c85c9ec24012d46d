/*
 * These constants are the exact strings used for the handshake's subprotocols and for event names.
 * Event names are matched as plain text: RealtimeManager keys its handlers by the whole name, so a
 * difference in case or punctuation means a handler is not found.
 */
#pragma once

#include <QtCore/QStringView>

// Names on the realtime line. The subprotocols travel in the opening
// handshake; the access token rides only in the second one.
namespace plix {

// The views point at literals with static storage, so they may be kept for the whole run. An API
// that takes a QString, such as RealtimeManager::onEvent, needs toString() first.
inline constexpr QStringView WS_SUBPROTOCOL = u"mirelo.im.v1";
inline constexpr QStringView WS_BEARER_PREFIX = u"bearer.";

inline constexpr QStringView WS_EVENT_IM_OUTBOX = u"im.outbox";
inline constexpr QStringView WS_EVENT_REMINDER_UPDATED = u"reminder.updated";
inline constexpr QStringView WS_EVENT_CARD_CHANGED = u"card.changed";
inline constexpr QStringView WS_EVENT_FRIEND_REQUEST_UPDATED = u"friend.request.updated";
inline constexpr QStringView WS_EVENT_DESKTOP_PRESENCE_UPDATED = u"desktop.presence.updated";
inline constexpr QStringView WS_EVENT_DOCK_NOTIFICATION_UPDATED = u"dock.notification.updated";
inline constexpr QStringView WS_EVENT_DOCK_GROUP_REQUEST_UPDATED = u"dock.group_request.updated";
inline constexpr QStringView WS_EVENT_NOTEBOOK_UPDATED = u"notebook.updated";
inline constexpr QStringView BIG_OCTOPUS_CHANGED = u"big_octopus.changed";
// Upper case with underscores, unlike the dotted names around it. Keep the spelling: a handler
// registered as "agent.activity.updated" would not match this name.
inline constexpr QStringView WS_EVENT_AGENT_ACTIVITY_UPDATED = u"AGENT_ACTIVITY_UPDATED";
inline constexpr QStringView WS_EVENT_GAME_CHANNEL_EVENT = u"game.channel.event";
inline constexpr QStringView WS_EVENT_GAME_SESSION_CHANGED = u"game.session.changed";
inline constexpr QStringView WS_EVENT_GAME_CHANNEL_APPEND = u"game.channel.append";
inline constexpr QStringView WS_EVENT_GAME_PRESENCE_CHANGED = u"game.presence.changed";
inline constexpr QStringView WS_EVENT_MINI_APP_PINS_CHANGED = u"mini_app.pins.changed";
inline constexpr QStringView WS_EVENT_APP_DATA_CHANGED = u"app.data.changed";
inline constexpr QStringView WS_EVENT_CALENDAR_CHANGED = u"calendar.changed";
inline constexpr QStringView WS_EVENT_PRIVACY_CHANGED = u"privacy.changed";
inline constexpr QStringView WS_EVENT_ISLAND_PRIVACY_CHANGED = u"island.privacy.changed";
inline constexpr QStringView WS_EVENT_ISLAND_PINS_CHANGED = u"island.pins.changed";

} // namespace plix
