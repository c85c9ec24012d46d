#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace plix {

// The account's private-mode protections as the service holds them.
struct PrivateModeSettings {
    QString userNo;
    bool socialHidden = false;
    bool oysterDisabled = false;
    bool numberSearchDisabled = false;
    bool hideMessageDetails = false;
    qint64 version = 0; // grows with each change on the service
    bool dockTabVisible = false;

    bool operator==(const PrivateModeSettings &) const = default;
};

// The protections a change may set; unset fields stay as they are.
struct PrivateModePatch {
    std::optional<bool> socialHidden;
    std::optional<bool> oysterDisabled;
    std::optional<bool> numberSearchDisabled;
    std::optional<bool> hideMessageDetails;

    bool isEmpty() const;
    // True when every field the patch sets has the same value in `settings`.
    bool isReflectedIn(const PrivateModeSettings &settings) const;
};

enum class PrivacyProtection { SocialHidden, OysterDisabled, NumberSearchDisabled };

struct IslandPrivacy {
    QString spaceNo;
    bool protectedByPrivateMode = false; // either member left the oyster game
};

// Validating readers of the service's answers; throw ValidationError.
PrivateModeSettings readPrivateModeSettings(const QJsonValue &value);
IslandPrivacy readIslandPrivacy(const QJsonValue &value);

// The update body: the patch plus the version it was based on. Throws
// ValidationError for an empty patch or a negative version.
QJsonObject privateModeUpdateBody(const PrivateModePatch &patch, qint64 expectedVersion);

// The protections the master switch covers; the social one only where the
// social features exist.
QList<PrivacyProtection> privateModeProtections(bool withSocial);
// On when settings exist and every listed protection is set.
bool privateModeEnabled(const std::optional<PrivateModeSettings> &settings, bool withSocial);
// The patch the master switch sends: every listed protection to `on`.
PrivateModePatch allProtections(bool on, bool withSocial);

} // namespace plix
