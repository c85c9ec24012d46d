/*
 * Chooses the default profile folder and assembles the stores of a profile, giving the database
 * and the file secret store the same folder.
 */
#include "core/storage/profile_stores.h"

#include "core/storage/fallback_secret_store.h"
#include "core/storage/file_secret_store.h"
#include "core/storage/keychain_secret_store.h"
#include "core/storage/sqlite_key_value_store.h"

#include <QtCore/QStandardPaths>

using namespace Qt::StringLiterals;

namespace plix {

QString defaultProfileDir() {
    // GenericDataLocation does not contain the application name, so programs with different names
    // get the same folder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/plix"_s;
}

ProfileStores openProfileStores(const QString &profileDir, Clock &clock) {
    ProfileStores stores;
    stores.storage = std::make_unique<SqliteKeyValueStore>(profileDir);
    stores.secrets = std::make_shared<FallbackSecretStore>(std::make_shared<KeychainSecretStore>(clock),
                                                           std::make_shared<FileSecretStore>(profileDir));
    return stores;
}

} // namespace plix
