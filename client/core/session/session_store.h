#pragma once

#include "core/session/auth_session.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

QT_BEGIN_NAMESPACE
class QThreadPool;
QT_END_NAMESPACE

namespace plix {

class KeyValueStore;
class SecretStore;

inline const QString kSessionStorageKey = QStringLiteral("mirelo.auth.session.v2");
inline const QString kLegacySessionStorageKey = QStringLiteral("mirelo.auth.session.v1");
// Name of the tokens' secret, kept per API origin.
inline const QString kSessionTokensSecretName = QStringLiteral("auth.session.tokens");

// The stored session. Failures of the stores throw StorageError.
class SessionStore {
public:
    virtual ~SessionStore() = default;

    virtual QCoro::Task<> save(AuthSession session) = 0;
    // Deletes the v1 entry (ignoring failures) and reads the session. An
    // entry that is absent or unreadable, or whose tokens are gone or belong
    // to another user, gives nullopt.
    virtual QCoro::Task<std::optional<AuthSession>> load() = 0;
    // As load(), without the island cards (`spaces` stays empty): what a
    // token refresh needs to see whether another process moved the session on.
    virtual QCoro::Task<std::optional<AuthSession>> loadTokens() = 0;
    virtual QCoro::Task<> clear() = 0;
};

// The record (everything but the tokens) goes to `storage` under
// kSessionStorageKey; both tokens go to `secrets` as one secret of the service
// `secretService()` (the API origin), so they are written and removed
// together. Both stores must outlive the session store. With `parsePool`, a
// long record (it keeps the island cards) is parsed in parts on it.
std::unique_ptr<SessionStore> createSessionStore(KeyValueStore &storage, SecretStore &secrets,
                                                 std::function<QString()> secretService,
                                                 QThreadPool *parsePool = nullptr);

} // namespace plix
