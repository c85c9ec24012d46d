#pragma once

#include <QtCore/QString>

namespace plix {

// Card images load only from https, or from http on a loopback host (the
// local service); never from files, resources or inline data.
bool isAllowedCardImageUrl(const QString &url);

} // namespace plix
