#pragma once

// What QML sees of the composition root: the objects every screen shares as
// singletons of module Plix.App, the existing C++ object with C++ ownership.
// Each feature declares its own beside it (features/<name>/<name>_qml.h).

#include "app/i18n/locale_store.h"
#include "app/nav/router.h"
#include "app/nav/screen_view_model.h"
#include "app/overlays/alert_host.h"
#include "app/overlays/toast_host.h"
#include "app/root/app_root.h"
#include "app/root/app_shell.h"
#include "app/theme/theme.h"

#include <QtQml/QJSEngine>
#include <QtQml/QQmlEngine>

namespace plix::app::qml {

template<typename T>
T *existing(T &object) {
    // For a singleton returned by create() the engine would otherwise take ownership and delete
    // it, although the C++ side still holds it.
    QJSEngine::setObjectOwnership(&object, QJSEngine::CppOwnership);
    return &object;
}

inline AppRoot &root() {
    AppRoot *current = AppRoot::current();
    // The assertion is compiled out of release builds, where the dereference below depends on the
    // build order alone.
    Q_ASSERT_X(current, "Plix.App", "the composition root is built before any page loads");
    return *current;
}

template<std::derived_from<Feature> F>
F &feature() {
    return root().feature<F>();
}

// The base of the screens' own view-models, so QML knows their type chain.
struct ScreenViewModelForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::ScreenViewModel)
    QML_ANONYMOUS
};

// QML_FOREIGN names the registered type, so a class such as AppShell needs no QML registration
// macro of its own.
struct AppForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::AppRoot)
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
public:
    // The engine arguments are unused: the object is chosen by AppRoot::current() at the moment of
    // the call.
    static plix::app::AppRoot *create(QQmlEngine *, QJSEngine *) { return existing(root()); }
};

struct RouterForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::Router)
    QML_NAMED_ELEMENT(Nav)
    QML_SINGLETON
public:
    static plix::app::Router *create(QQmlEngine *, QJSEngine *) { return existing(root().router()); }
};

// QML can bind to phase and startupFailed and call retry(); start() is not invokable, so it stays
// with the C++ side.
struct ShellForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::AppShell)
    QML_NAMED_ELEMENT(AppShell)
    QML_SINGLETON
public:
    static plix::app::AppShell *create(QQmlEngine *, QJSEngine *) { return existing(root().shell()); }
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

} // namespace plix::app::qml

namespace plix::app {

// Makes `import Plix.App` available to every engine; call once before a page loads.
void registerAppQmlTypes();

} // namespace plix::app
