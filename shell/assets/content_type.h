/*
 * Looks up the last extension of the path's last segment in a fixed table, ignoring ASCII case. A
 * file named qmldir is text, and whatever the table lacks is served as plain bytes.
 */
#pragma once

// Content type of a client file, from its extension. Shared by the asset
// packer and the development file source so both answer alike.

#include <array>
#include <string_view>
#include <utility>

namespace plix::shell {

inline std::string_view contentTypeForPath(std::string_view path) {
    // Suffixes must be lower case with their dot, because only the path's extension is folded
    // before comparing. The array size must grow with a new entry.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes{{
        {".qml", "text/x-qml; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".json", "application/json"},
        {".html", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".wav", "audio/wav"},
        {".mp3", "audio/mpeg"},
        {".ogg", "audio/ogg"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".wasm", "application/wasm"},
    }};
    // Dots in folder names must not count: "/v1.2/readme" has no extension.
    const auto slash = path.rfind('/');
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == "qmldir")
        return "text/plain; charset=utf-8";
    // The last dot decides, so "app.min.js" gives ".js".
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        const auto ext = name.substr(dot);
        for (const auto &[suffix, type] : kTypes) {
            // Equal lengths keep suffix[i] in range below.
            if (ext.size() == suffix.size()) {
                bool same = true;
                for (std::size_t i = 0; i < ext.size() && same; ++i) {
                    // Folding by hand avoids the locale: "LOGO.PNG" matches ".png".
                    const char c = ext[i] >= 'A' && ext[i] <= 'Z' ? char(ext[i] - 'A' + 'a') : ext[i];
                    same = c == suffix[i];
                }
                if (same)
                    return type;
            }
        }
    }
    return "application/octet-stream";
}

} // namespace plix::shell
