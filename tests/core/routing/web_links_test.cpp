// The web-link trust check, web intents, the push-id memory and deep links.
#include "core/routing/deep_link.h"
#include "core/routing/push_id_memory.h"
#include "core/routing/web_intent.h"
#include "core/routing/web_link_trust.h"
#include "core/time/manual_clock.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Checks how addresses from outside are filtered before they become a page or a route. safeWebUrl
// returns a normalised address or nothing, and trustedWebUrl narrows that to campaign pages on
// listed origins; parseWebIntent and parseDeepLink take the same trust value for addresses carried
// inside links. WebIntentStore then holds an accepted page for a limited time and takes a push
// only with an id it has not seen, the kind of record PushIdMemory keeps.
const WebLinkTrust kNoTrust;
// With this value plain http is accepted for the listed localhost origin. The port is part of the
// match: 8081 passes and 9999 does not.
const WebLinkTrust kLocalTrust{{u"http://localhost:8081"_s, u"https://plix.example"_s}, true};

// Parameter names that suggest credentials or redirects are refused in the query and in the
// fragment, whatever their case. Names are decoded first: "to%6Ben" reads as "token". They are
// compared whole, so "postcode" and "tokens" pass although they contain "code" and "token".
TEST(SafeWebUrlTest, Cases) {
    struct Case {
        QString url;
        // A reference, so a row must name an object that outlives the table, as the two constants
        // above do.
        const WebLinkTrust &trust;
        std::optional<QString> expected;
    };
    // 20 + 4096 = 4116 characters of otherwise acceptable address, so length is the reason for
    // refusal.
    const QString longUrl = u"https://example.com/"_s + QString(4096, u'a');
    // Accepted addresses come back normalised: the host in lower case, "/a/../b" resolved to "/b",
    // and a bare host given its "/". An "@" matters only before the host: "/@someone" in the path
    // passes, while "user@" is refused even without a password.
    const Case cases[] = {
        {u"https://example.com"_s, kNoTrust, u"https://example.com/"_s},
        {u"https://EXAMPLE.com/a/../b?x=1#top"_s, kNoTrust, u"https://example.com/b?x=1#top"_s},
        {u"https://example.com/@someone"_s, kNoTrust, u"https://example.com/@someone"_s},
        {u"http://example.com/"_s, kNoTrust, std::nullopt},
        {u"http://localhost:8081/page"_s, kNoTrust, std::nullopt},
        {u"http://localhost:8081/page"_s, kLocalTrust, u"http://localhost:8081/page"_s},
        {u"http://localhost:9999/page"_s, kLocalTrust, std::nullopt},
        {u"javascript:alert(1)"_s, kNoTrust, std::nullopt},
        {u"file:///etc/passwd"_s, kNoTrust, std::nullopt},
        {u"/relative/path"_s, kNoTrust, std::nullopt},
        {u"https://user:pw@example.com/"_s, kNoTrust, std::nullopt},
        {u"https://user@example.com/"_s, kNoTrust, std::nullopt},
        {u"https://example.com/a b"_s, kNoTrust, std::nullopt},
        {u"https://example.com/a\\b"_s, kNoTrust, std::nullopt},
        {u"https://example.com/\u0001"_s, kNoTrust, std::nullopt},
        {longUrl, kNoTrust, std::nullopt},
        {u"https://example.com/?access_token=x"_s, kNoTrust, std::nullopt},
        {u"https://example.com/?ID-TOKEN=x"_s, kNoTrust, std::nullopt},
        {u"https://example.com/?to%6Ben=x"_s, kNoTrust, std::nullopt},
        {u"https://example.com/#redirect_uri=x"_s, kNoTrust, std::nullopt},
        {u"https://example.com/?callbackUrl=x"_s, kNoTrust, std::nullopt},
        {u"https://example.com/?code=1"_s, kNoTrust, std::nullopt},
        {u"https://example.com/?code_verifier=1"_s, kNoTrust, std::nullopt},
        {u"https://example.com/?state=1"_s, kNoTrust, std::nullopt},
        {u"https://example.com/?return_url=1"_s, kNoTrust, std::nullopt},
        {u"https://example.com/?Authorization=1"_s, kNoTrust, std::nullopt},
        {u"https://example.com/?postcode=1&tokens=2"_s, kNoTrust, u"https://example.com/?postcode=1&tokens=2"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.left(80).toStdString());
        EXPECT_EQ(safeWebUrl(c.url, c.trust), c.expected);
    }
}

TEST(SafeWebUrlTest, TrustedCampaignPagesOnly) {
    EXPECT_EQ(trustedWebUrl(u"https://plix.example/campaigns/summer-24"_s, kLocalTrust),
              u"https://plix.example/campaigns/summer-24"_s);
    // Same path on an origin that is not listed.
    EXPECT_EQ(trustedWebUrl(u"https://other.example/campaigns/summer-24"_s, kLocalTrust), std::nullopt);
    // These three keep the host and vary the name: a leading hyphen, two characters only, and an
    // upper-case letter.
    EXPECT_EQ(trustedWebUrl(u"https://plix.example/campaigns/-summer"_s, kLocalTrust), std::nullopt);
    EXPECT_EQ(trustedWebUrl(u"https://plix.example/campaigns/ab"_s, kLocalTrust), std::nullopt);
    EXPECT_EQ(trustedWebUrl(u"https://plix.example/campaigns/Summer"_s, kLocalTrust), std::nullopt);
    // The dot segments would resolve to /campaigns/summer. The address is refused rather than
    // resolved first and then accepted.
    EXPECT_EQ(trustedWebUrl(u"https://plix.example/x/../campaigns/summer"_s, kLocalTrust), std::nullopt);
    EXPECT_EQ(trustedWebUrl(u"https://plix.example/campaigns/summer"_s, kNoTrust), std::nullopt);
}

TEST(PushIdMemoryTest, RemembersTheLast256AndForgetsTheOldestFirst) {
    PushIdMemory memory;
    EXPECT_FALSE(memory.remember(QString()));
    EXPECT_FALSE(memory.remember(QString(161, u'x')));
    EXPECT_TRUE(memory.remember(QString(160, u'x')));
    EXPECT_FALSE(memory.remember(QString(160, u'x')));
    // The 160-character id plus these 256 make 257 entries, one over the limit, so that id drops
    // out. Remembering it again then drops "id-0", while "id-255" is still known.
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(memory.remember(u"id-"_s + QString::number(i)));
    EXPECT_TRUE(memory.remember(QString(160, u'x'))); // the oldest went first
    EXPECT_FALSE(memory.remember(u"id-255"_s));
    EXPECT_TRUE(memory.remember(u"id-0"_s)); // pushed out by the one above
}

class WebIntentTest : public ::testing::Test {
protected:
    ManualClock clock;
    // Declared after clock because members are initialised in order and the store is given the
    // clock.
    WebIntentStore store{clock, [] { return WebLinkTrust(); }};
};

TEST_F(WebIntentTest, ValidFifteenMinutes) {
    ASSERT_TRUE(store.stash(u"https://example.com/a"_s, u"link"_s));
    // One millisecond short of the limit, so the page is still handed out. Consuming empties the
    // store, hence nothing the second time.
    clock.advance(899'999);
    EXPECT_EQ(store.consume()->targetUrl, u"https://example.com/a"_s);
    EXPECT_EQ(store.consume(), std::nullopt);

    ASSERT_TRUE(store.stash(u"https://example.com/b"_s, u"link"_s));
    // At exactly 900,000 ms the page has expired. The failed consume also removes it, so pending
    // is empty afterwards.
    clock.advance(900'000);
    EXPECT_EQ(store.consume(), std::nullopt);
    EXPECT_EQ(store.pending(), std::nullopt);
}

TEST_F(WebIntentTest, PushNeedsANewIdAndUntrustedUrlsAreRefused) {
    EXPECT_FALSE(store.stash(u"https://example.com/"_s, u"push"_s));
    EXPECT_TRUE(store.stash(u"https://example.com/"_s, u"push"_s, u"p1"_s));
    EXPECT_FALSE(store.stash(u"https://example.com/"_s, u"push"_s, u"p1"_s));
    EXPECT_FALSE(store.stash(u"http://example.com/"_s, u"link"_s));
    // Drops the waiting page and the remembered push ids alike, which is why "p1" is accepted once
    // more below.
    store.environmentChanged();
    EXPECT_EQ(store.pending(), std::nullopt);
    EXPECT_TRUE(store.stash(u"https://example.com/"_s, u"push"_s, u"p1"_s));
}

// "web" is the host in the scheme form and the path in the other, and an encoded and a plain
// target give the same result. The target goes through the address check too, so a link cannot
// carry in what safeWebUrl refuses.
TEST(ParseWebIntentTest, SchemeAndPathForms) {
    EXPECT_EQ(parseWebIntent(u"plix://web?targetUrl=https%3A%2F%2Fexample.com%2Fx"_s, kNoTrust),
              u"https://example.com/x"_s);
    EXPECT_EQ(parseWebIntent(u"plix://web/?targetUrl=https://example.com/"_s, kNoTrust), u"https://example.com/"_s);
    EXPECT_EQ(parseWebIntent(u"/web?targetUrl=https://example.com/"_s, kNoTrust), u"https://example.com/"_s);
    EXPECT_EQ(parseWebIntent(u"plix://web/other?targetUrl=https://example.com/"_s, kNoTrust), std::nullopt);
    // Two targets are refused outright rather than one being picked.
    EXPECT_EQ(parseWebIntent(u"plix://web?targetUrl=https://a.com/&targetUrl=https://b.com/"_s, kNoTrust),
              std::nullopt);
    EXPECT_EQ(parseWebIntent(u"plix://web"_s, kNoTrust), std::nullopt);
    EXPECT_EQ(parseWebIntent(u"plix://web?targetUrl=javascript:alert(1)"_s, kNoTrust), std::nullopt);
}

TEST(DeepLinkTest, EveryTokenIsCheckedBeforeItBecomesARoute) {
    // Uses lower and upper case, digits, "_" and "-", so a check that left out one of these groups
    // would fail on it.
    const QString groupToken = u"abcdefghijABCDEFGHIJ0123456789_-abcdefghijk"_s;
    ASSERT_EQ(groupToken.size(), 43);
    EXPECT_EQ(parseDeepLink(u"plix://g/"_s + groupToken + u"?region=cn"_s, kNoTrust),
              (DeepLink{DeepLinkKind::GroupInvite, u"/g/[token]"_s,
                        {{u"token"_s, groupToken}, {u"region"_s, u"cn"_s}}}));
    // Behind the "app" host the kind is read from the path. The token has 16 characters.
    EXPECT_EQ(parseDeepLink(u"plix://app/f/abcdefghjk234567?share=hc.v1"_s, kNoTrust),
              (DeepLink{DeepLinkKind::FriendInvite, u"/f/[token]"_s,
                        {{u"token"_s, u"abcdefghjk234567"_s}, {u"share"_s, u"hc.v1"_s}}}));
    EXPECT_EQ(parseDeepLink(u"plix://web?targetUrl=https://example.com/"_s, kNoTrust)->params,
              (RouteParams{{u"targetUrl"_s, u"https://example.com/"_s}}));

    // The one ending in "%2F.." decodes to 40 + 3 = 43 characters, the right length, so it must
    // fail on its characters. Others fail on an extra path segment, a repeated region, a chat
    // screen that links may not open, an https scheme, or a user name before the host.
    const QString refused[] = {
        u"plix://g/"_s + groupToken.left(42),
        u"plix://g/"_s + groupToken + u"?region=eu"_s,
        u"plix://g/"_s + groupToken + u"?region=us&region=cn"_s,
        u"plix://g/"_s + groupToken.left(40) + u"%2F.."_s,
        u"plix://g/"_s + groupToken + u"/extra"_s,
        u"plix://f/abcdefghjk23456"_s,            // 15 characters
        u"plix://f/abcdefghjk2345670"_s,          // a "0"
        u"plix://f/abcdefghjk234567?share=a%20b"_s,
        u"plix://chat/dm/c1"_s,
        u"https://g/"_s + groupToken,
        u"plix://user@g/"_s + groupToken,
    };
    for (const QString &link : refused) {
        SCOPED_TRACE(link.toStdString());
        EXPECT_EQ(parseDeepLink(link, kNoTrust), std::nullopt);
    }
}

} // namespace
} // namespace plix
