#pragma once

#include "core/storage/key_value_store.h"
#include "core/storage/secret_store.h"

#include <QtCore/QString>

#include <memory>

namespace plix {

class Clock;

// The per-user profile folder used when --profile is not given; the desktop
// client and plix-cli share it, so that signing in with one signs in the other.
QString defaultProfileDir();

// The stores of a profile, built as the desktop client builds them: the
// key-value database in the folder, and the secrets in the desktop's secret
// service or, without one, in a private file beside the database.
struct ProfileStores {
    std::unique_ptr<KeyValueStore> storage;
    std::shared_ptr<SecretStore> secrets;
};

ProfileStores openProfileStores(const QString &profileDir, Clock &clock);

} // namespace plix
