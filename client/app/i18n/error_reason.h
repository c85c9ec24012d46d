#pragma once

#include <QtCore/QString>

#include <exception>

namespace plix::app {

// The locale key that names, in plain words, why a call failed: never the
// address it went to nor a code from the service.
QString errorReasonKey(const std::exception_ptr &failure);

} // namespace plix::app
