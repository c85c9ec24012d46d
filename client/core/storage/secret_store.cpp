/*
 * Gives the missing-service case its own type, catchable apart from other StorageErrors.
 */
#include "core/storage/secret_store.h"

namespace plix {

SecretServiceUnavailableError::SecretServiceUnavailableError(QString message) : StorageError(std::move(message)) {}

} // namespace plix
