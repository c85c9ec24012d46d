#pragma once

#include <QtCore/QString>

namespace plix::app {

// Trimmed and lower-cased, as the service keys accounts.
QString normalizeEmail(const QString &email);
// Something, "@", something, ".", something; no spaces.
bool isValidEmail(const QString &email);

} // namespace plix::app
