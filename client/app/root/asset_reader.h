#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace plix::app {

// Reads one of the client's packed files by its path ("/locales/en-US.json").
using AssetReader = std::function<std::optional<QByteArray>(const QString &path)>;

} // namespace plix::app
