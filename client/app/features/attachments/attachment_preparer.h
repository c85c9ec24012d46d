#pragma once

#include "core/uploads/composer_media.h"
#include "core/uploads/image_codec.h"

#include <functional>

QT_BEGIN_NAMESPACE
class QThreadPool;
QT_END_NAMESPACE

namespace plix {
class Clock;
}

namespace plix::app {

// Prepares picked files: images decoded and re-encoded on the pool, videos
// probed for size, duration and a thumbnail and sent unchanged, voice
// recordings sent as recorded.
class AppAttachmentPreparer final : public AttachmentPreparer {
public:
    AppAttachmentPreparer(const ImageCodec &codec, QThreadPool &pool, Clock &clock, std::function<bool()> shareLocation);

    QCoro::Task<PreparedAttachment> prepare(AttachmentKind kind, QString localPath, AbortSignal signal) override;

private:
    const ImageCodec &codec_;
    QThreadPool &pool_;
    Clock &clock_;
    std::function<bool()> shareLocation_;
};

} // namespace plix::app
