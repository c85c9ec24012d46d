#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <functional>
#include <memory>

namespace plix {
class AnalyticsSink;
class Clock;
}

namespace plix::app {

class Router;
class SplitLayout;

// The tab bar of the signed-in frame: which tab is shown, the tabs offered,
// their badges, and what a press does.
class MainTabs final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString current READ current NOTIFY currentChanged)
    // [{name, path, titleKey, icon, badge, dot}], in bar order.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY tabsChanged)
    Q_PROPERTY(QString messagesBadge READ messagesBadge NOTIFY tabsChanged)
    // The frame shows the top of the stack: a tab, or in the split layout a
    // conversation over a tab, in the pane beside the list.
    Q_PROPERTY(bool framed READ framed NOTIFY frameChanged)
    // The conversation path the split pane shows, or empty.
    Q_PROPERTY(QString panePath READ panePath NOTIFY frameChanged)

public:
    static constexpr qint64 kDoublePressMs = 300;
    static inline const QString kTabShowEvent = QStringLiteral("app_tab_show");

    struct Deps {
        Router *router = nullptr;        // required
        Clock *clock = nullptr;          // required: double presses
        AnalyticsSink *analytics = nullptr; // optional
        SplitLayout *split = nullptr;       // optional: single layout without it
        // Whether the Docks tab is offered (never in the overseas market).
        std::function<bool()> dockTabShown;
    };

    // The tab a path belongs to ("messages", "dock", "missions", "me"), or
    // empty for a path outside the tab group.
    static QString tabOfPath(const QString &path);
    static QString pathOfTab(const QString &tab);
    // Nothing for 0 or less, the number up to 99, "..." above.
    static QString badgeLabel(qint64 unread);
    // Conversations open in the split pane when the layout is split.
    static bool opensInPane(const QString &path);

    explicit MainTabs(Deps deps, QObject *parent = nullptr);

    QString current() const { return current_; }
    QVariantList tabs() const;
    QString messagesBadge() const { return badgeLabel(unreadTotal_); }
    bool framed() const { return framed_; }
    QString panePath() const { return panePath_; }

    // The total unread count the Messages badge shows.
    void setUnreadTotal(qint64 total);
    // Stack transitions running: presses are ignored meanwhile.
    void setTransitionRunning(bool running) { transition_ = running; }

    // A press on a tab of the bar.
    Q_INVOKABLE void press(const QString &tab);

signals:
    void currentChanged();
    void frameChanged();
    void tabsChanged();
    // A second press on Messages within kDoublePressMs.
    void scrollToNextUnread();

private:
    void followRouter();
    void updateFrame();

    Deps deps_;
    QString current_;
    bool framed_ = false;
    QString panePath_;
    qint64 unreadTotal_ = 0;
    bool transition_ = false;
    QString lastPressed_;
    qint64 lastPressAt_ = 0;
};

} // namespace plix::app
