#pragma once

#include <QtCore/QLoggingCategory>

// Defines a client logging category whose debug output is off unless
// QT_LOGGING_RULES turns it on (e.g. QT_LOGGING_RULES="plix.http.debug=true").
#define PLIX_LOGGING_CATEGORY(name, id) Q_LOGGING_CATEGORY(name, id, QtInfoMsg)

namespace plix {

// Categories of the client layers. The realtime, storage and shell
// components define theirs next to their code (lcRealtime "plix.realtime",
// lcStorage "plix.storage", shell::lcShell "plix.shell").
Q_DECLARE_LOGGING_CATEGORY(lcCore)    // "plix.core": shared core helpers, schemas
Q_DECLARE_LOGGING_CATEGORY(lcHttp)    // "plix.http": requests and their failures
Q_DECLARE_LOGGING_CATEGORY(lcSession) // "plix.session": sign-in, tokens, scope changes
Q_DECLARE_LOGGING_CATEGORY(lcApp)     // "plix.app": stores, screens, composition root

} // namespace plix
