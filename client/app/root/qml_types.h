#pragma once

// What QML sees of the composition root: each store as a singleton of module
// Plix.App, the existing C++ object with C++ ownership.

#include "app/features/frame/main_tabs.h"
#include "app/features/frame/split_layout.h"
#include "app/i18n/locale_store.h"
#include "app/features/inbox/inbox_view.h"
#include "app/nav/router.h"
#include "app/overlays/alert_host.h"
#include "app/overlays/toast_host.h"
#include "app/root/app_root.h"
#include "app/root/app_shell.h"
#include "app/features/session/sign_in_flow.h"
#include "app/features/session/auth_store.h"
#include "app/features/frame/group_count_store.h"
#include "app/theme/theme.h"

#include <QtQml/QJSEngine>
#include <QtQml/QQmlEngine>

namespace plix::app::qml {

template<typename T>
T *existing(T &object) {
    QJSEngine::setObjectOwnership(&object, QJSEngine::CppOwnership);
    return &object;
}

inline AppRoot &root() {
    AppRoot *current = AppRoot::current();
    Q_ASSERT_X(current, "Plix.App", "the composition root is built before any page loads");
    return *current;
}

struct AppForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::AppRoot)
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
public:
    static plix::app::AppRoot *create(QQmlEngine *, QJSEngine *) { return existing(root()); }
};

struct AuthForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::AuthStore)
    QML_NAMED_ELEMENT(Auth)
    QML_SINGLETON
public:
    static plix::app::AuthStore *create(QQmlEngine *, QJSEngine *) { return existing(root().auth()); }
};

struct RouterForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::Router)
    QML_NAMED_ELEMENT(Nav)
    QML_SINGLETON
public:
    static plix::app::Router *create(QQmlEngine *, QJSEngine *) { return existing(root().router()); }
};

struct ShellForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::AppShell)
    QML_NAMED_ELEMENT(AppShell)
    QML_SINGLETON
public:
    static plix::app::AppShell *create(QQmlEngine *, QJSEngine *) { return existing(root().shell()); }
};

struct SignInForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::SignInFlow)
    QML_NAMED_ELEMENT(SignIn)
    QML_SINGLETON
public:
    static plix::app::SignInFlow *create(QQmlEngine *, QJSEngine *) { return existing(root().signIn()); }
};

struct LocaleForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::LocaleStore)
    QML_NAMED_ELEMENT(I18n)
    QML_SINGLETON
public:
    static plix::app::LocaleStore *create(QQmlEngine *, QJSEngine *) { return existing(root().locale()); }
};

struct ThemeForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::Theme)
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
public:
    static plix::app::Theme *create(QQmlEngine *, QJSEngine *) { return existing(root().theme()); }
};

struct ToastsForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::ToastHost)
    QML_NAMED_ELEMENT(Toasts)
    QML_SINGLETON
public:
    static plix::app::ToastHost *create(QQmlEngine *, QJSEngine *) { return existing(root().toasts()); }
};

struct AlertsForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::AlertHost)
    QML_NAMED_ELEMENT(Alerts)
    QML_SINGLETON
public:
    static plix::app::AlertHost *create(QQmlEngine *, QJSEngine *) { return existing(root().alerts()); }
};

struct InboxForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::InboxView)
    QML_NAMED_ELEMENT(Inbox)
    QML_SINGLETON
public:
    static plix::app::InboxView *create(QQmlEngine *, QJSEngine *) { return existing(root().inbox()); }
};

struct GroupCountForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::GroupCountStore)
    QML_NAMED_ELEMENT(GroupCount)
    QML_SINGLETON
public:
    static plix::app::GroupCountStore *create(QQmlEngine *, QJSEngine *) { return existing(root().groupCount()); }
};

struct SplitForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::SplitLayout)
    QML_NAMED_ELEMENT(Split)
    QML_SINGLETON
public:
    static plix::app::SplitLayout *create(QQmlEngine *, QJSEngine *) { return existing(root().splitLayout()); }
};

struct TabsForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::MainTabs)
    QML_NAMED_ELEMENT(Tabs)
    QML_SINGLETON
public:
    static plix::app::MainTabs *create(QQmlEngine *, QJSEngine *) { return existing(root().tabs()); }
};

} // namespace plix::app::qml

namespace plix::app {

// Makes `import Plix.App` available to every engine; call once before a page loads.
void registerAppQmlTypes();

} // namespace plix::app
