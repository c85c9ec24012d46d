/*
 * Exposes three objects of the session feature to QML as singletons. Each create() hands the
 * engine the instance SessionFeature already owns instead of building one, so the feature must
 * exist before QML first uses the singleton.
 */
#pragma once

// What QML sees of signing in: singletons Auth, SignIn and GoogleSignIn of Plix.App.

#include "app/features/session/session_feature.h"
#include "app/root/qml_types.h"

namespace plix::app::qml {

struct AuthForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::AuthStore)
    QML_NAMED_ELEMENT(Auth)
    QML_SINGLETON
public:
    static plix::app::AuthStore *create(QQmlEngine *, QJSEngine *) { return existing(feature<SessionFeature>().auth()); }
};

// SignInFlow's own header has no QML registration macros; this gadget supplies them.
struct SignInForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::SignInFlow)
    QML_NAMED_ELEMENT(SignIn)
    QML_SINGLETON
public:
    static plix::app::SignInFlow *create(QQmlEngine *, QJSEngine *) {
        return existing(feature<SessionFeature>().signIn());
    }
};

struct GoogleSignInForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::GoogleSignIn)
    QML_NAMED_ELEMENT(GoogleSignIn)
    QML_SINGLETON
public:
    static plix::app::GoogleSignIn *create(QQmlEngine *, QJSEngine *) {
        return existing(feature<SessionFeature>().google());
    }
};

} // namespace plix::app::qml
