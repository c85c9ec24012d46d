#pragma once

#include <QtCore/QUrl>

#include <memory>

class QSoundEffect;

namespace plix::shell {

// The new-message sound: one effect, made on first use and reused; each
// play starts from the beginning. A missing audio device only logs.
class MessageSound {
public:
    explicit MessageSound(QUrl source = QUrl(QStringLiteral("qrc:/plix/sounds/plix_message.wav")));
    ~MessageSound();

    void play();

private:
    QUrl source_;
    std::unique_ptr<QSoundEffect> effect_;
};

} // namespace plix::shell
