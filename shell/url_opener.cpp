/*
 * Decides which addresses may leave the program and passes those to a launcher function. Plain
 * text goes through open(), which parses and checks it. A link click must first pass the button
 * and modifier rules, and then takes the same path, so both end at the same check.
 */
#include "shell/url_opener.h"

#include "shell/shell_log.h"

#include <QtGui/QDesktopServices>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace plix::shell {

namespace {

bool isLinkScheme(const QUrl &url) {
    const QString scheme = url.scheme();
    if (scheme == u"http" || scheme == u"https")
        return !url.host().isEmpty();
    if (scheme == u"mailto" || scheme == u"tel")
        return !url.path().isEmpty();
    return false;
}

} // namespace

bool isOpenableUrl(const QUrl &url) {
    if (!url.isValid() || url.isRelative())
        return false;
    if (isLinkScheme(url))
        return true;
    // These two are compared as whole encoded strings, so the same scheme with another page, or
    // with a query added, is refused.
    static const QString kSettingsPages[] = {
        u"ms-settings:notifications"_s,
        u"x-apple.systempreferences:com.apple.preference.notifications"_s,
    };
    const QString text = url.toString(QUrl::FullyEncoded);
    return std::find(std::begin(kSettingsPages), std::end(kSettingsPages), text) != std::end(kSettingsPages);
}

bool opensInSystemHandler(const LinkClick &click) {
    if (click.alreadyHandled || !click.primaryButton)
        return false;
    if (click.modifiers & (Qt::MetaModifier | Qt::AltModifier))
        return false;
    // A plain click passes through newWindow, which is true by default. With newWindow false, ctrl
    // or shift is needed.
    const bool wantsOtherWindow = click.newWindow || (click.modifiers & (Qt::ControlModifier | Qt::ShiftModifier));
    return wantsOtherWindow && click.url.isValid() && isLinkScheme(click.url);
}

UrlOpener::UrlOpener(Launcher launcher) : launcher_(std::move(launcher)) {
    if (!launcher_)
        launcher_ = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

bool UrlOpener::open(const QString &text) const {
    // Strict parsing leaves malformed text as an invalid URL instead of repairing it, and the
    // check below refuses that.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!isOpenableUrl(url)) {
        qCWarning(lcShell).noquote() << "refused to open an address with scheme" << url.scheme();
        return false;
    }
    return launcher_(url);
}

bool UrlOpener::openLink(const LinkClick &click) const {
    return opensInSystemHandler(click) && open(click.url.toString(QUrl::FullyEncoded));
}

} // namespace plix::shell
