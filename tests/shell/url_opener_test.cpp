// The URL opener's allow-list and the rich-text link rule.
#include "shell/url_opener.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace plix::shell;

namespace {

const struct {
    const char *url;
    bool allowed;
} kUrls[] = {
    {"https://plix.chat/legal/terms", true},
    {"HTTP://Example.test/a?b#c", true},
    {"mailto:someone@example.test", true},
    {"tel:+15551234567", true},
    {"ms-settings:notifications", true},
    {"x-apple.systempreferences:com.apple.preference.notifications", true},
    {"ms-settings:privacy", false},
    {"x-apple.systempreferences:com.apple.preference.security", false},
    {"ms-settings:notifications?x=1", false},
    {"file:///etc/passwd", false},
    {"javascript:alert(1)", false},
    {"data:text/html,hi", false},
    {"plix-client://app/index.qml", false},
    {"plix://chat/1", false},
    {"ftp://example.test/x", false},
    {"https://", false},
    {"mailto:", false},
    {"/relative/path", false},
    {"", false},
    {"smb://host/share", false},
};

TEST(UrlOpener, OnlyAllowedAddressesReachTheSystem) {
    QStringList launched;
    const UrlOpener opener([&](const QUrl &url) {
        launched << url.toString();
        return true;
    });
    for (const auto &c : kUrls) {
        SCOPED_TRACE(c.url);
        // The list is shared by the rows, so it is emptied to count this row's launches alone.
        // Checking it beside the result catches an address that is refused but launched anyway.
        launched.clear();
        EXPECT_EQ(opener.open(QString::fromUtf8(c.url)), c.allowed);
        EXPECT_EQ(launched.size(), c.allowed ? 1 : 0);
    }
}

TEST(UrlOpener, ReportsWhenTheSystemCannotOpen) {
    // The address is on the allow-list, so the false can only come from the launcher.
    const UrlOpener opener([](const QUrl &) { return false; });
    EXPECT_FALSE(opener.open(u"https://example.test"_s));
}

TEST(UrlOpener, LinkClickRule) {
    const QUrl web(u"https://example.test"_s);
    // A row that sets just the address stands for a plain primary click on a link that wants a new
    // window. Without the new window, Ctrl or Shift still sends it out, while Meta or Alt keeps it
    // in. The settings address shows that links follow a narrower rule than open().
    const struct {
        LinkClick click;
        bool external;
    } cases[] = {
        {{.url = web}, true},
        {{.url = QUrl(u"mailto:a@example.test"_s)}, true},
        {{.url = web, .newWindow = false}, false},
        {{.url = web, .newWindow = false, .modifiers = Qt::ControlModifier}, true},
        {{.url = web, .newWindow = false, .modifiers = Qt::ShiftModifier}, true},
        {{.url = web, .modifiers = Qt::MetaModifier}, false},
        {{.url = web, .modifiers = Qt::AltModifier}, false},
        {{.url = web, .primaryButton = false}, false},
        {{.url = web, .alreadyHandled = true}, false},
        {{.url = QUrl(u"plix://chat/1"_s)}, false},
        {{.url = QUrl(u"ms-settings:notifications"_s)}, false},
        {{.url = QUrl(u"/chat/group/1"_s)}, false},
    };
    int launched = 0;
    const UrlOpener opener([&](const QUrl &) { return ++launched, true; });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.click.url.toString().toStdString());
        EXPECT_EQ(opensInSystemHandler(c.click), c.external);
        // The counter runs on across rows, so the difference gives this row's launches.
        const int before = launched;
        EXPECT_EQ(opener.openLink(c.click), c.external);
        EXPECT_EQ(launched - before, c.external ? 1 : 0);
    }
}

} // namespace
