/*
 * Plays one sound through an effect created by the first play(); until then only its URL is held.
 */
#include "shell/notify/message_sound.h"

#include <QtMultimedia/QSoundEffect>

namespace plix::shell {

MessageSound::MessageSound(QUrl source) : source_(std::move(source)) {}

// Defined here, where QSoundEffect is a complete type.
MessageSound::~MessageSound() = default;

void MessageSound::play() {
    if (!effect_) {
        effect_ = std::make_unique<QSoundEffect>();
        effect_->setSource(source_);
        effect_->setVolume(0.6f);
    }
    effect_->stop();
    effect_->play();
}

} // namespace plix::shell
