#pragma once

#include <QtCore/QString>

namespace plix::app {

// After normalizeEmail: something, "@", something, ".", something; no spaces.
bool isValidEmail(const QString &email);

} // namespace plix::app
