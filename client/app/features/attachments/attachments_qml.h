/*
 * Registers the attachment classes with QML through foreign wrappers, so the classes themselves
 * need no QML registration macros. The feature is a singleton; the tray, recorder and file chooser
 * are types QML can name and use but not construct, since they come from the singleton's open
 * methods.
 */
#pragma once

// What QML sees of attachments: singleton Attachments of Plix.App, which
// makes each chat screen's tray and voice recorder.

#include "app/features/attachments/attachment_tray_view.h"
#include "app/features/attachments/attachments_feature.h"
#include "app/features/attachments/file_chooser.h"
#include "app/features/attachments/voice_recorder.h"
#include "app/root/qml_types.h"

namespace plix::app::qml {

struct AttachmentsForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::AttachmentsFeature)
    QML_NAMED_ELEMENT(Attachments)
    QML_SINGLETON
public:
    // Returns the instance looked up by feature<>() instead of constructing one, so QML and C++
    // work on the same state.
    static plix::app::AttachmentsFeature *create(QQmlEngine *, QJSEngine *) {
        return existing(feature<AttachmentsFeature>());
    }
};

struct AttachmentTrayViewForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::AttachmentTrayView)
    QML_NAMED_ELEMENT(AttachmentTrayView)
    QML_UNCREATABLE("made for each chat screen by Attachments.openTray")
};

struct VoiceRecorderForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::VoiceRecorder)
    QML_NAMED_ELEMENT(VoiceRecorder)
    QML_UNCREATABLE("made for each chat screen by Attachments.openRecorder")
};

struct FileChooserForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::FileChooser)
    QML_NAMED_ELEMENT(FileChooser)
    QML_UNCREATABLE("made for each chat screen by Attachments.openFileChooser")
};

} // namespace plix::app::qml
