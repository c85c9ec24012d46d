/*
 * Gives the notifier and the tray preview one shared set of keys to pass to their translate
 * function.
 */
#pragma once

// Locale keys of the desktop notifications and the tray.

#include <QtCore/QStringView>

namespace plix::notify_keys {

inline constexpr QStringView kNewMessage = u"desktopNotify.newMessage";
inline constexpr QStringView kPrivateTitle = u"desktopNotify.privateTitle";
inline constexpr QStringView kPrivateBody = u"desktopNotify.privateBody";
inline constexpr QStringView kCompanionTitle = u"desktopNotify.companionTitle";
inline constexpr QStringView kPermissionHint = u"desktopNotify.permissionHint";
inline constexpr QStringView kTrayIgnoreAll = u"desktopNotify.trayIgnoreAll";
// buildTrayPreview replaces the placeholder with the number of conversations left out, so
// translations must keep it literally.
inline constexpr QStringView kTrayMore = u"desktopNotify.trayMore"; // "{count}"
inline constexpr QStringView kDmTitle = u"inbox.privateChatWithZuvo";

} // namespace plix::notify_keys
