/*
 * Downloads stickers through a fake transport into a temporary profile and inspects what lands on
 * disk. A first prefetch meets good, failing, oversized and non-web addresses; a second shows that
 * files already present are not fetched again.
 */
#include "core/reactions/sticker_file_cache.h"

#include "core/http/fake_transport.h"
#include "support/await.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

TEST(StickerFileCache, WritesHashedNamesInsideItsFolderAndSkipsWhatFailsOrIsHere) {
    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    test::FakeTransport transport;
    QStringList asked;
    transport.respond = [&](const TransportRequest &request) -> TransportResponse {
        // Logged before the answer is chosen, so refused downloads count too.
        asked << request.url;
        if (request.url.contains(u"missing"_s))
            return {404, false, "no"};
        if (request.url.contains(u"huge"_s))
            return {200, true, QByteArray(StickerFileCache::kMaxFileBytes + 1, 'x')};
        return {200, true, "GIF89a" + request.url.toUtf8()};
    };
    const QString folder = profile.path() + u"/stickers"_s;
    StickerFileCache cache(transport, folder);
    const QList<QUrl> urls{QUrl(u"https://cdn.tld/a.gif"_s), QUrl(u"https://cdn.tld/../../../etc/passwd"_s),
                           QUrl(u"https://cdn.tld/missing.gif"_s), QUrl(u"https://cdn.tld/huge.gif"_s),
                           QUrl(u"file:///etc/passwd"_s)};
    // Two files are written: a.gif and the address with dots in its path, which is hashed like any
    // other. Missing answers 404, huge is too large, and the file: address is not requested at
    // all.
    EXPECT_EQ(test::await(cache.prefetch(urls)), 2);
    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 2);
    for (const QString &name : files)
        EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{64}$"_s).match(name).hasMatch()) << name.toStdString();
    // The folder must not be readable by group or others.
    EXPECT_EQ(QFile::permissions(folder) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    EXPECT_FALSE(QFile::exists(profile.path() + u"/etc/passwd"_s));
    EXPECT_EQ(asked.size(), 4) << "nothing but web addresses is fetched";

    const QUrl local = cache.cached(urls[0]);
    ASSERT_TRUE(local.isLocalFile());
    QFile file(local.toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("GIF89a"));
    EXPECT_TRUE(cache.cached(urls[2]).isEmpty());

    asked.clear();
    EXPECT_EQ(test::await(cache.prefetch(urls)), 0);
    // The two failures left nothing behind, so they are asked for again; the two saved files are
    // not.
    EXPECT_EQ(asked.size(), 2) << "only what is not here yet";
}

} // namespace
} // namespace plix
