/*
 * Registers the frame's objects as QML singletons. Each struct only carries the registration
 * macros for a class that has none itself, and its create() hands the engine the object
 * FrameFeature already owns, so QML and C++ share one instance.
 */
#pragma once

// What QML sees of the tab frame: singletons Connection, GroupCount, Shortcuts, Split and Tabs of Plix.App.

#include "app/features/frame/frame_feature.h"
#include "app/root/qml_types.h"

namespace plix::app::qml {

struct ConnectionForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::ConnectionBar)
    QML_NAMED_ELEMENT(Connection)
    QML_SINGLETON
public:
    // QML calls this in place of a constructor; the two engine arguments are part of the required
    // signature and go unused.
    static plix::app::ConnectionBar *create(QQmlEngine *, QJSEngine *) {
        return existing(feature<FrameFeature>().connection());
    }
};

// Registering the store also lets QML name its Gate values through GroupCount.
struct GroupCountForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::GroupCountStore)
    QML_NAMED_ELEMENT(GroupCount)
    QML_SINGLETON
public:
    static plix::app::GroupCountStore *create(QQmlEngine *, QJSEngine *) {
        return existing(feature<FrameFeature>().groupCount());
    }
};

struct SplitForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::SplitLayout)
    QML_NAMED_ELEMENT(Split)
    QML_SINGLETON
public:
    static plix::app::SplitLayout *create(QQmlEngine *, QJSEngine *) { return existing(feature<FrameFeature>().split()); }
};

struct ShortcutsForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::KeyboardShortcuts)
    QML_NAMED_ELEMENT(Shortcuts)
    QML_SINGLETON
public:
    static plix::app::KeyboardShortcuts *create(QQmlEngine *, QJSEngine *) {
        return existing(feature<FrameFeature>().shortcuts());
    }
};

// Presses from QML and from the shortcuts reach the same MainTabs, so both share its double-press
// memory.
struct TabsForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::MainTabs)
    QML_NAMED_ELEMENT(Tabs)
    QML_SINGLETON
public:
    static plix::app::MainTabs *create(QQmlEngine *, QJSEngine *) { return existing(feature<FrameFeature>().tabs()); }
};

} // namespace plix::app::qml
