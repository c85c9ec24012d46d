/*
 * Maps router paths to the tabs of the frame and keeps the current tab, the pane path and the
 * messages badge. The router is the source of truth: press() only navigates, and followRouter()
 * then works out the new state from the stack and emits what changed.
 */
#include "app/features/frame/main_tabs.h"

#include "app/features/frame/split_layout.h"
#include "app/nav/router.h"
#include "core/http/http_session.h"
#include "core/inbox/inbox_rules.h"
#include "core/time/clock.h"

#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace plix::app {

namespace {

struct TabSpec {
    QString name;
    QString path;
    QString titleKey;
    QString icon;
};

// The order here is the order of the bar, and so of the numbered tab shortcuts.
const QList<TabSpec> &tabSpecs() {
    static const QList<TabSpec> specs{
        {u"messages"_s, u"/"_s, u"tabs.messages"_s, u"message-circle"_s},
        {u"dock"_s, u"/dock"_s, u"tabs.dock"_s, u"dock"_s},
        {u"missions"_s, u"/missions"_s, u"tabs.missions"_s, u"shell"_s},
        {u"me"_s, u"/me"_s, u"tabs.me"_s, u"user"_s},
    };
    return specs;
}

QString locationOf(const QString &path) {
    const qsizetype query = path.indexOf(u'?');
    return query < 0 ? path : path.left(query);
}

} // namespace

// Matches the whole location, so "/me?x=1" is the tab "me" while "/me/edit" is no tab.
QString MainTabs::tabOfPath(const QString &path) {
    const QString location = locationOf(path);
    for (const TabSpec &spec : tabSpecs()) {
        if (spec.path == location)
            return spec.name;
    }
    return {};
}

QString MainTabs::pathOfTab(const QString &tab) {
    for (const TabSpec &spec : tabSpecs()) {
        if (spec.name == tab)
            return spec.path;
    }
    return {};
}

QString MainTabs::badgeLabel(qint64 unread) {
    return unreadBadgeLabel(unread);
}

bool MainTabs::opensInPane(const QString &path) {
    const QString location = locationOf(path);
    return location.startsWith(u"/chat/dm/"_s) || location.startsWith(u"/chat/group/"_s) ||
           location == u"/chat/big-octopus"_s;
}

// Router and clock are required; split, analytics and dockTabShown may be left out, and the dock
// tab is then hidden.
MainTabs::MainTabs(Deps deps, QObject *parent) : QObject(parent), deps_(std::move(deps)) {
    Q_ASSERT(deps_.router && deps_.clock);
    connect(deps_.router, &Router::changed, this, &MainTabs::followRouter);
    if (deps_.split)
        connect(deps_.split, &SplitLayout::changed, this, &MainTabs::updateFrame);
    followRouter();
}

QVariantList MainTabs::tabs() const {
    const bool dockShown = deps_.dockTabShown && deps_.dockTabShown();
    QVariantList list;
    for (const TabSpec &spec : tabSpecs()) {
        if (spec.name == u"dock"_s && !dockShown)
            continue;
        // The dock dot and the profile-card dot come with their screens.
        list.append(QVariantMap{{u"name"_s, spec.name},
                                {u"path"_s, spec.path},
                                {u"titleKey"_s, spec.titleKey},
                                {u"icon"_s, spec.icon},
                                {u"badge"_s, spec.name == u"messages"_s ? messagesBadge() : QString()},
                                {u"dot"_s, false}});
    }
    return list;
}

void MainTabs::setUnreadTotal(qint64 total) {
    // Compares labels, not numbers, so a new total that reads the same does not rebuild the tab
    // list; the exact total is stored either way.
    if (badgeLabel(total) == badgeLabel(unreadTotal_)) {
        unreadTotal_ = total;
        return;
    }
    unreadTotal_ = total;
    emit tabsChanged();
}

// Switches to a tab, or on a quick second press of the shown messages tab asks to scroll. An
// unknown or hidden tab is ignored, as is a press while transition_ is set.
void MainTabs::press(const QString &tab) {
    const QString path = pathOfTab(tab);
    if (path.isEmpty() || transition_)
        return;
    if (tab == u"dock"_s && !(deps_.dockTabShown && deps_.dockTabShown()))
        return;
    const qint64 now = deps_.clock->monotonicMs();
    const bool again = tab == lastPressed_ && now - lastPressAt_ < kDoublePressMs;
    // Recorded before any navigation, so a press that switches to messages counts as the first of
    // a double press.
    lastPressed_ = tab;
    lastPressAt_ = now;
    Router &router = *deps_.router;
    // Both tests are needed: with a chat open above "/", the current tab is still "messages", and
    // a press must go on to close the chat.
    if (tab == current_ && tabOfPath(router.current()) == tab) {
        if (again && tab == u"messages"_s)
            emit scrollToNextUnread();
        return;
    }
    // Screens above the tab group (a conversation in the split pane) close.
    while (router.canGoBack() && tabOfPath(router.current()).isEmpty())
        router.back();
    // Going back may run out of screens without meeting a tab; the stack is then started afresh at
    // the tab's path.
    if (tabOfPath(router.current()).isEmpty())
        router.reset(path);
    else
        router.replace(path);
}

// The top screen counts as framed if it is a tab, or a chat directly above a tab while the layout
// is split. With "/" and "/chat/dm/7" the pane path is "/chat/dm/7" when split; unsplit, the chat
// is outside the frame.
void MainTabs::updateFrame() {
    const QStringList stack = deps_.router->stack();
    const QString top = stack.last();
    const bool belowIsTab = stack.size() > 1 && !tabOfPath(stack[stack.size() - 2]).isEmpty();
    const bool inPane = deps_.split && deps_.split->split() && belowIsTab && opensInPane(top);
    const bool framed = inPane || !tabOfPath(top).isEmpty();
    const QString pane = inPane ? top : QString();
    if (framed == framed_ && pane == panePath_)
        return;
    framed_ = framed;
    panePath_ = pane;
    emit frameChanged();
}

void MainTabs::followRouter() {
    updateFrame();
    // The tab under the screens stacked on it stays the current one.
    const QStringList stack = deps_.router->stack();
    QString tab;
    // Searches from the top down, so the nearest tab under the open screens wins. If the stack
    // holds no tab, the last current one is kept.
    for (qsizetype i = stack.size() - 1; i >= 0 && tab.isEmpty(); --i)
        tab = tabOfPath(stack[i]);
    if (tab.isEmpty() || tab == current_)
        return;
    current_ = tab;
    if (deps_.analytics)
        deps_.analytics->track(kTabShowEvent, QJsonObject{{u"tab"_s, tab}});
    emit currentChanged();
}

} // namespace plix::app
