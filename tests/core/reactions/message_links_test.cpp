/*
 * Pins down the rules for links in messages, mostly as tables of input and expected result. Text
 * is first normalised into a web address or refused; the trust and notice rules then work on the
 * parsed address, not on the text. The last test covers reading the link settings from JSON, where
 * missing or odd values fall back to on.
 */
#include "core/reactions/message_links.h"

#include <QtCore/QJsonDocument>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

TEST(MessageLinks, NormalisingKeepsWebLinksAndRefusesTheRest) {
    const struct {
        QString text;
        QString expected; // empty: refused
    } cases[] = {
        {u"  https://example.com/a?b=1  "_s, u"https://example.com/a?b=1"_s},
        {u"HTTP://Example.com/"_s, u"http://example.com/"_s},
        {u"example.com/path"_s, u"https://example.com/path"_s},
        {u"shop.example.com:8443/cart?id=2"_s, u"https://shop.example.com:8443/cart?id=2"_s},
        {u"example.com:80"_s, u"https://example.com:80"_s},
        {u"ftp://example.com/file"_s, {}},
        {u"javascript:alert(1)"_s, {}},
        {u"file:///etc/passwd"_s, {}},
        {u"mailto:a@example.com"_s, {}},
        {u"plix://web?url=x"_s, {}},
        {u"localhost:8080"_s, {}},
        {u"https://"_s, {}},
        {u"https://exa mple.com"_s, {}},
        {u"https://example.com/\u202Egnp.exe"_s, {}},
        {u""_s, {}},
        {u"   "_s, {}},
    };
    for (const auto &c : cases) {
        const auto url = normalizeMessageLink(c.text);
        EXPECT_EQ(url ? url->toString() : QString(), c.expected) << c.text.toStdString();
    }
}

TEST(MessageLinks, TrustFollowsTheParsedHostOnly) {
    const QStringList trusted{u"trusted.tld"_s, u".also.tld"_s};
    const struct {
        QString link;
        bool trusted;
    } cases[] = {
        {u"https://trusted.tld/page"_s, true},
        {u"https://www.trusted.tld"_s, true},
        {u"https://WWW.Trusted.TLD./x"_s, true},
        {u"https://trusted.tld:8443/x"_s, true},
        {u"https://a.also.tld"_s, true},
        {u"https://trusted.tld@evil.tld"_s, false},
        {u"https://evil.tld/?trusted.tld"_s, false},
        {u"https://evil.tld/#trusted.tld"_s, false},
        {u"https://evil.tld/trusted.tld"_s, false},
        {u"https://trusted.tld.evil.tld"_s, false},
        {u"https://eviltrusted.tld"_s, false},
    };
    for (const auto &c : cases) {
        const auto url = normalizeMessageLink(c.link);
        EXPECT_EQ(url && isTrustedLinkHost(*url, trusted), c.trusted) << c.link.toStdString();
    }
}

// Any user part brings the notice back, even for a listed host. The two malformed list entries
// must neither match nor spoil the valid one.
TEST(MessageLinks, NoticeIsSkippedOnlyForListedHostsWithoutCredentials) {
    const QStringList skip{u"docs.example"_s, u"not a host"_s, QString(254, u'a')};
    const struct {
        QString link;
        bool skipped;
    } cases[] = {
        {u"https://docs.example/a"_s, true},
        {u"https://api.docs.example"_s, true},
        {u"https://user@docs.example"_s, false},
        {u"https://user:pw@docs.example"_s, false},
        {u"https://example"_s, false},
        {u"https://xdocs.example"_s, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(skipsLinkNotice(*normalizeMessageLink(c.link), skip), c.skipped) << c.link.toStdString();
}

TEST(MessageLinks, LinkSettingsAreOnUnlessFalse) {
    // Takes the whole response object; the settings sit under messageLinkConfig, and an empty
    // object stands for a service that sends none.
    const auto read = [](const char *json) {
        return readMessageLinkSettings(QJsonDocument::fromJson(json).object());
    };
    const auto none = read("{}");
    EXPECT_TRUE(none.linkEnabled && none.previewEnabled && none.openInApp);
    // Only JSON false switches something off; 0 and null leave it on. The number 3 is dropped from
    // the host list and its neighbours are kept.
    const auto off = read(R"({"messageLinkConfig": {"linkEnabled": false, "previewEnabled": 0, "openInApp": null,
                             "noticeSkipHosts": ["a.test", 3, "b.test"]}})");
    EXPECT_FALSE(off.linkEnabled);
    EXPECT_TRUE(off.previewEnabled) << "only false turns it off";
    EXPECT_TRUE(off.openInApp);
    EXPECT_EQ(off.noticeSkipHosts, (QStringList{u"a.test"_s, u"b.test"_s}));
}

} // namespace
} // namespace plix
