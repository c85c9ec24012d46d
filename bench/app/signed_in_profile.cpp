/*
 * Signs a demo user in to the local service and writes the results into a profile directory, so
 * that a client started on it finds a session and a launch configuration in place. The service's
 * answers go through a session store and a key-value store that share the directory. The service's
 * clock has to move before the sign-in, whose access token then serves every later request. With
 * keptList the island list and its head are stored as well.
 */
#include "app/signed_in_profile.h"

#include "core/inbox/island_list_cache.h"
#include "core/launch/launch_store.h"
#include "core/session/session_store.h"
#include "core/storage/file_secret_store.h"
#include "core/storage/sqlite_key_value_store.h"
#include "support/await.h"
#include "support/devserver_fixture.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

using namespace Qt::StringLiterals;

namespace plix::bench {

bool prepareSignedInProfile(plix::test::DevServerFixture &server, const QString &dir, bool keptList) {
    // One code per address a minute: move the service's clock past it.
    server.advanceClock(61'000);
    const auto user = server.signIn(u"ava@plix.test"_s);
    const auto launch = server.get(u"/api/launch?appVersion=bench"_s, user.accessToken);
    // Checked before the stores are opened, so a failed sign-in or launch request leaves the
    // directory unwritten.
    if (user.userNo.isEmpty() || launch.code() != 0)
        return false;
    plix::SqliteKeyValueStore storage(dir);
    plix::FileSecretStore secrets(dir);
    const QString origin = server.origin().toString(QUrl::StripTrailingSlash);
    auto sessions = plix::createSessionStore(storage, secrets, [origin] { return origin; });
    plix::AuthSession session{.userNo = user.userNo, .accessToken = user.accessToken, .refreshToken = user.refreshToken};
    // The island cards a previous run kept with the session.
    const QJsonValue spaces = server.get(u"/api/spaces"_s, user.accessToken).data();
    // The cards come from a bare array or from the "items" of an object; any other answer gives an
    // empty list.
    const QJsonArray cards = spaces.isArray() ? spaces.toArray() : spaces.toObject().value(u"items"_s).toArray();
    for (const QJsonValue &card : cards)
        session.spaces.append(card.toObject());
    plix::test::await(sessions->save(session));
    const QString config = QString::fromUtf8(QJsonDocument(launch.data().toObject()).toJson(QJsonDocument::Compact));
    plix::test::await(storage.set(plix::LaunchStore::cacheKey(user.userNo), config));
    if (keptList) {
        // The origin in the key has its trailing slash stripped, the same string the benchmarks
        // pass as --api-origin.
        const QString key = plix::islandListCacheKey({.apiOrigin = origin, .userNo = user.userNo});
        // As the island list asks for it.
        const QJsonValue listed = server.get(u"/api/spaces?avatarScope=global"_s, user.accessToken).data();
        const QJsonArray cards = listed.toArray();
        const QByteArray text = plix::islandListText(cards, plix::IslandListCache::kMaxBytes);
        plix::test::await(storage.set(key, QString::fromUtf8(text)));
        plix::test::await(storage.set(plix::islandListHeadCacheKey({.apiOrigin = origin, .userNo = user.userNo}),
                                      QString::fromUtf8(plix::islandListHeadText(cards))));
    }
    return true;
}

} // namespace plix::bench
