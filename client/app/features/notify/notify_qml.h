#pragma once

// What QML sees of the desktop notifications: singleton DesktopNotify of
// Plix.App (the sound setting's row).

#include "app/features/notify/notify_feature.h"
#include "app/root/qml_types.h"

namespace plix::app::qml {

struct NotifyForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::NotifyFeature)
    QML_NAMED_ELEMENT(DesktopNotify)
    QML_SINGLETON
public:
    static plix::app::NotifyFeature *create(QQmlEngine *, QJSEngine *) { return existing(feature<NotifyFeature>()); }
};

} // namespace plix::app::qml
