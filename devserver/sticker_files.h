#pragma once

#include "devserver/http_request.h"

#include <optional>

namespace plix::devserver {

// The sticker images the local service hands out, drawn as small GIFs when
// asked for: GET /static/stickers/<name>.gif.
std::optional<HttpResponse> stickerFileResponse(const HttpRequest &request);
QStringList stickerFileNames();

} // namespace plix::devserver
