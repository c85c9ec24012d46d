#pragma once

#include "core/env/environment_selection.h"
#include "core/storage/key_value_store.h"

#include <QCoro/QCoroTask>
#include <QtCore/QStringList>

#include <functional>

namespace plix {

// Keys that survive a switch of environment: device-wide choices, not data
// of an account on one service.
inline const QStringList ENVIRONMENT_SWITCH_KEEP_KEYS = {
    QStringLiteral("@plix/debug_network_env_v1"),      QStringLiteral("@plix/debug_unlocked_v1"),
    QStringLiteral("@plix/privacy_consent_v1"),        QStringLiteral("@plix/color_mode_v1"),
    QStringLiteral("@plix/home_skin_water_v1"),        QStringLiteral("@plix/display_locale_mode_v1:anon"),
    QStringLiteral("@plix/teen_mode_pin_v1"),          QStringLiteral("@plix/teen_mode_prompt_seen_v1"),
    QStringLiteral("@plix/ad_attribution_reported_v1"), QStringLiteral("@plix/asa_attribution_reported_v1"),
    QStringLiteral("plix.oyster.entry-seen.v1"),       QStringLiteral("friend.clipboard.lastHandledChangeCount"),
};
inline const QStringList ENVIRONMENT_SWITCH_KEEP_PREFIXES = {
    QStringLiteral("@plix/ad-facts/v1/"),          QStringLiteral("@plix/registration-proof/v1/"),
    QStringLiteral("@plix/ad-attribution-pending/v1/"), QStringLiteral("@plix/asa-attribution-pending/v1/"),
    QStringLiteral("@plix/material-onboarding/v1/"), QStringLiteral("@plix/clipboard-invite/v1/"),
    QStringLiteral("plix.tiktok.business.v1/"),    QStringLiteral("plix.meta.business.v1/"),
    QStringLiteral("plix.oyster.menu-guide.v1:"),
};

bool isKeptAcrossEnvironments(const QString &key);

// Removes, in one batch, every stored key not kept across environments.
// Store failures are ignored.
QCoro::Task<> clearCrossEnvCache(KeyValueStore &store);

struct EnvironmentSwitchSteps {
    std::function<void()> closeRealtime;          // with reason "logout"
    std::function<QCoro::Task<>()> signOut;        // failures are ignored
    KeyValueStore *store = nullptr;
    EnvironmentSelection *selection = nullptr;
};

// Closes the realtime connection, signs out, clears the account caches and
// applies the new environment, in that order.
QCoro::Task<> switchEnvironmentWithReset(EnvironmentSwitchSteps steps, QString environment);

} // namespace plix
