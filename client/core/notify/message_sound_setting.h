#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

namespace plix {

class KeyValueStore;

// "New message sound": on unless this device stored "0". Read once per
// process; a choice made before the read finished wins over what it read.
// Turning it on removes the key.
class MessageSoundSetting final : public QObject {
    Q_OBJECT
public:
    static constexpr QStringView kStorageKey = u"@plix/desktop_message_sound_v1";

    explicit MessageSoundSetting(KeyValueStore &storage, QObject *parent = nullptr);

    bool enabled() const { return enabled_; }
    // Later calls do nothing; storage failures leave the default.
    QCoro::Task<> hydrate();
    void setEnabled(bool enabled);

signals:
    void changed();

private:
    KeyValueStore &storage_;
    bool enabled_ = true;
    bool hydrateStarted_ = false;
    bool userChose_ = false;
};

} // namespace plix
