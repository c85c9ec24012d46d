#pragma once

// What QML sees of private mode: singleton Privacy of Plix.App, which makes
// each settings screen's PrivateModeView.

#include "app/features/privacy/privacy_feature.h"
#include "app/root/qml_types.h"

namespace plix::app::qml {

struct PrivacyForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::PrivacyFeature)
    QML_NAMED_ELEMENT(Privacy)
    QML_SINGLETON
public:
    static plix::app::PrivacyFeature *create(QQmlEngine *, QJSEngine *) { return existing(feature<PrivacyFeature>()); }
};

struct PrivateModeViewForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::PrivateModeView)
    QML_NAMED_ELEMENT(PrivateModeView)
    QML_UNCREATABLE("made for each screen by Privacy.openScreen")
};

} // namespace plix::app::qml
