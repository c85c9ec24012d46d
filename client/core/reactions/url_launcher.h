#pragma once

#include <QtCore/QUrl>

namespace plix {

// The system's handler for web links (the shell's URL opener). The client
// never starts a program or a shell command of its own.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // False when it was refused or could not be opened.
    virtual bool openUrl(const QUrl &url) = 0;
};

} // namespace plix
