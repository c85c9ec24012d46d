/*
 * Reads the size and pixels of a HEIF file's primary image with libheif, behind a small table of
 * function pointers that the exported entry returns. Both functions open the bytes afresh through
 * primaryImage() and share no state between calls. Failures come back as an empty handle, an empty
 * optional or a null image; the libheif objects are released by their smart pointers on each path.
 */
#include "app/features/attachments/heif/heif_module_api.h"

#include <libheif/heif.h>

#include <memory>

namespace plix::app {
namespace {

struct ContextFree {
    void operator()(heif_context *c) const { heif_context_free(c); }
};
struct HandleFree {
    void operator()(heif_image_handle *h) const { heif_image_handle_release(h); }
};
struct ImageFree {
    void operator()(heif_image *i) const { heif_image_release(i); }
};
using Context = std::unique_ptr<heif_context, ContextFree>;
using Handle = std::unique_ptr<heif_image_handle, HandleFree>;

// Keeps `bytes` alive for as long as the context reads from them.
Handle primaryImage(const QByteArray &bytes, Context &context) {
    context.reset(heif_context_alloc());
    if (!context)
        return {};
    // The context refers to the caller's buffer instead of copying it, so the bytes must stay
    // unchanged while context or handle is in use.
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr)
            .code != heif_error_Ok)
        return {};
    heif_image_handle *handle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok)
        return {};
    return Handle(handle);
}

std::optional<QSize> heifSize(const QByteArray &bytes) {
    // Declared before the handle, so it is destroyed after it.
    Context context;
    const Handle handle = primaryImage(bytes, context);
    if (!handle)
        return std::nullopt;
    // The size after the file's own rotation and mirroring.
    const QSize size(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
    if (size.isEmpty())
        return std::nullopt;
    return size;
}

QImage decodeHeif(const QByteArray &bytes) {
    Context context;
    const Handle handle = primaryImage(bytes, context);
    if (!handle)
        return {};
    heif_image *decoded = nullptr;
    if (heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code !=
        heif_error_Ok)
        return {};
    // Owned from here on, so the returns below release it too.
    const std::unique_ptr<heif_image, ImageFree> image(decoded);
    // Rows may be padded, so the step between them comes from libheif: at 101 pixels a row holds
    // 303 bytes of colour, but the stride may be larger.
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!plane || width <= 0 || height <= 0)
        return {};
    // A deep copy: the plane goes with the image.
    return QImage(plane, width, height, stride, QImage::Format_RGB888).copy();
}

// version is not named and keeps its default kVersion, which the loader compares with its own.
const HeifModuleApi kApi{.size = heifSize, .decode = decodeHeif};

} // namespace
} // namespace plix::app

// C linkage keeps the symbol unmangled, so a lookup by the plain name finds it. The table is
// static and stays valid while the library is loaded.
extern "C" Q_DECL_EXPORT const plix::app::HeifModuleApi *plixHeifModule() {
    return &plix::app::kApi;
}
