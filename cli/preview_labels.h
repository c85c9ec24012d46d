#pragma once

#include <QtCore/QString>

#include <optional>

namespace plix::cli {

// A conversation's last-message preview as the list shows it: media
// placeholders become their labels ("[Photo]", "[Voice message]", ...);
// nothing when there is no preview.
std::optional<QString> previewLine(const std::optional<QString> &preview);

} // namespace plix::cli
