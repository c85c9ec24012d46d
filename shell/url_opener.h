#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>

namespace plix::shell {

// Addresses the client may hand to the system: web, mail and phone links, and
// the two notification-settings pages the permission hint opens. Everything
// else (file:, our own scheme, script schemes, custom handlers) is refused
// here, before the system sees it.
bool isOpenableUrl(const QUrl &url);

// A click on a link in rich text. Mirrors the browser rule: a primary click
// without meta or alt that would open a new window (or is made with ctrl or
// shift) on a web, mail or phone link goes to the system's handler. Rich text
// in QML has no window of its own to open links in, so every activation is a
// "new window" one; the modifiers still decide.
struct LinkClick {
    QUrl url;
    bool primaryButton = true;
    bool newWindow = true;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool alreadyHandled = false; // cancelled by the page
};
bool opensInSystemHandler(const LinkClick &click);

class UrlOpener {
public:
    using Launcher = std::function<bool(const QUrl &)>;
    // `launcher` reaches the system (QDesktopServices::openUrl by default).
    explicit UrlOpener(Launcher launcher = {});

    // False when refused or when the system could not open it.
    bool open(const QString &text) const;
    bool openLink(const LinkClick &click) const;

private:
    Launcher launcher_;
};

} // namespace plix::shell
