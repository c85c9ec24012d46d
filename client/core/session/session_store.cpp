#include "core/session/session_store.h"

#include "core/async/serial_queue.h"
#include "core/http/json_parts.h"
#include "core/logging/categories.h"
#include "core/schema/schema.h"
#include "core/session/space_cards.h"
#include "core/storage/key_value_store.h"
#include "core/storage/secret_store.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// The half kept in the key-value storage; it carries no tokens.
struct StoredRecord {
    QString userNo;
    QList<QJsonObject> spaces;
    std::optional<OnboardingDecision> onboardingDecision;
    std::optional<bool> newUser;
};

struct StoredTokens {
    QString accessToken;
    std::optional<QString> refreshToken;
};

QString jsonText(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The record is read at every start, before the first screen: the cards it
// keeps (in order, as many as fit) stay within this. The session in memory
// keeps them all; the island list brings the rest.
constexpr qsizetype kMaxStoredCardBytes = 4 * 1024 * 1024;

QJsonObject recordJson(const AuthSession &session) {
    QJsonArray spaces;
    qsizetype bytes = 0;
    for (const QJsonObject &card : session.spaces) {
        if (spaces.size() == kMaxKeptIslands)
            break;
        bytes += QJsonDocument(card).toJson(QJsonDocument::Compact).size() + 1;
        if (bytes > kMaxStoredCardBytes)
            break;
        spaces.append(card);
    }
    QJsonObject record{{u"userNo"_s, session.userNo}, {u"spaces"_s, spaces}};
    if (session.onboardingDecision)
        record.insert(u"onboardingDecision"_s, toJson(*session.onboardingDecision));
    if (session.newUser)
        record.insert(u"newUser"_s, *session.newUser);
    return record;
}

// An absent refresh token is written as null, not left out, to suit the nullable field in
// readTokens.
QJsonObject tokensJson(const AuthSession &session) {
    return {{u"accessToken"_s, session.accessToken},
            {u"refreshToken"_s, session.refreshToken ? QJsonValue(*session.refreshToken) : QJsonValue()}};
}

StoredRecord readRecord(const QJsonValue &value) {
    schema::Object o(value);
    // Cards this build cannot read are dropped rather than losing the session.
    return {.userNo = o.required("userNo", schema::nonEmptyString),
            .spaces = o.required("spaces",
                                 [](const QJsonValue &cards) {
                                     return schema::readLenientArray(keptIslandCards(cards), readSpaceCard);
                                 })
                          .items,
            .onboardingDecision = o.lenient("onboardingDecision", readOnboardingDecision),
            .newUser = o.lenient("newUser", schema::boolean)};
}

StoredTokens readTokens(const QJsonValue &value) {
    schema::Object o(value);
    return {.accessToken = o.required("accessToken", schema::nonEmptyString),
            .refreshToken = o.nullable("refreshToken", schema::string)};
}

template<typename Read>
std::optional<schema::ReadResult<Read>> parseStored(const std::optional<QString> &text, Read read,
                                                   QThreadPool *pool = nullptr) {
    if (!text)
        return std::nullopt;
    try {
        return schema::parse(parseStoredJson(text->toUtf8(), pool), read);
    } catch (const ValidationError &) {
        return std::nullopt;
    }
}

// Held by every running operation. Once the store is gone its owner may
// destroy the storage and secret store next, so an operation that resumes
// after that takes no further step.
struct StoreState {
    KeyValueStore &storage;
    SecretStore &secrets;
    std::function<QString()> secretService;
    QThreadPool *parsePool = nullptr;
    bool closed = false;
};

// The parameters are taken by value so that the coroutine frame owns them across its suspensions.
// If writing the tokens throws, the record is left untouched.
QCoro::Task<> saveIn(std::shared_ptr<const StoreState> state, AuthSession session) {
    // Arguments named: GCC 12 mishandles temporaries inside co_await operands.
    const QString service = state->secretService();
    const QString tokens = jsonText(tokensJson(session));
    const QString record = jsonText(recordJson(session));
    // Tokens first: a record is never stored without the tokens it needs.
    co_await state->secrets.write(service, kSessionTokensSecretName, tokens);
    if (state->closed)
        co_return;
    co_await state->storage.set(kSessionStorageKey, record);
}

QCoro::Task<std::optional<StoredTokens>> readTokensIn(std::shared_ptr<const StoreState> state) {
    const QString service = state->secretService();
    const std::optional<QString> text = co_await state->secrets.read(service, kSessionTokensSecretName);
    co_return parseStored(text, readTokens);
}

QCoro::Task<std::optional<AuthSession>> loadIn(std::shared_ptr<const StoreState> state) {
    try {
        co_await state->storage.remove(kLegacySessionStorageKey);
    } catch (const StorageError &) {
        qCDebug(lcSession, "could not delete the old session entry");
    }
    if (state->closed)
        co_return std::nullopt;
    const std::optional<QString> recordText = co_await state->storage.get(kSessionStorageKey);
    const std::optional<StoredRecord> record = parseStored(recordText, readRecord, state->parsePool);
    if (!record || state->closed)
        co_return std::nullopt;
    const std::optional<StoredTokens> tokens = co_await readTokensIn(state);
    if (!tokens) {
        qCInfo(lcSession, "stored session has no tokens; treating it as signed out");
        co_return std::nullopt;
    }
    // A save that stopped half-way may leave another sign-in's tokens.
    if (decodeUserNo(tokens->accessToken) != record->userNo) {
        qCInfo(lcSession, "stored tokens belong to another session; treating it as signed out");
        co_return std::nullopt;
    }
    co_return AuthSession{.userNo = record->userNo,
                          .accessToken = tokens->accessToken,
                          .refreshToken = tokens->refreshToken,
                          .spaces = record->spaces,
                          .onboardingDecision = record->onboardingDecision,
                          .newUser = record->newUser};
}

QCoro::Task<std::optional<AuthSession>> loadTokensIn(std::shared_ptr<const StoreState> state) {
    // Only whether the record is there: its cards are not read.
    const std::optional<QString> recordText = co_await state->storage.get(kSessionStorageKey);
    if (!recordText || state->closed)
        co_return std::nullopt;
    const std::optional<StoredTokens> tokens = co_await readTokensIn(state);
    const std::optional<QString> userNo = tokens ? decodeUserNo(tokens->accessToken) : std::nullopt;
    if (!userNo || userNo->isEmpty())
        co_return std::nullopt;
    co_return AuthSession{.userNo = *userNo, .accessToken = tokens->accessToken, .refreshToken = tokens->refreshToken};
}

QCoro::Task<> clearIn(std::shared_ptr<const StoreState> state) {
    // The record first: without it no session loads, even if the secret
    // store fails next.
    std::exception_ptr failure;
    // A catch block may not contain co_await, so the error is stored and the second removal runs
    // after the block. Both removals are thus tried even when the first fails.
    try {
        co_await state->storage.remove(kSessionStorageKey);
    } catch (...) {
        failure = std::current_exception();
    }
    if (state->closed)
        co_return;
    const QString service = state->secretService();
    try {
        co_await state->secrets.remove(service, kSessionTokensSecretName);
    } catch (...) {
        // When both removals fail, the record's error is the one thrown.
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Each operation takes two steps (record and secret), so they run one at a
// time: a clear that overtook a save half-way would leave a record behind.
class SessionStoreImpl final : public SessionStore {
public:
    explicit SessionStoreImpl(std::shared_ptr<StoreState> state) : state_(std::move(state)) {}
    // Running operations share the state, so they can still read the flag after the store is
    // destroyed. It is set before the queue member goes, since the destructor body runs first.
    ~SessionStoreImpl() override { state_->closed = true; }

    QCoro::Task<> save(AuthSession session) override {
        return queue_.enqueue([state = state_, session = std::move(session)] { return saveIn(state, session); });
    }
    QCoro::Task<std::optional<AuthSession>> load() override {
        return queue_.enqueue([state = state_] { return loadIn(state); });
    }
    QCoro::Task<std::optional<AuthSession>> loadTokens() override {
        return queue_.enqueue([state = state_] { return loadTokensIn(state); });
    }
    QCoro::Task<> clear() override {
        return queue_.enqueue([state = state_] { return clearIn(state); });
    }

private:
    std::shared_ptr<StoreState> state_;
    SerialQueue queue_;
};

} // namespace

std::unique_ptr<SessionStore> createSessionStore(KeyValueStore &storage, SecretStore &secrets,
                                                 std::function<QString()> secretService, QThreadPool *parsePool) {
    return std::make_unique<SessionStoreImpl>(
        std::make_shared<StoreState>(StoreState{storage, secrets, std::move(secretService), parsePool}));
}

} // namespace plix
