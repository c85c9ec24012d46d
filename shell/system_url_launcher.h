#pragma once

#include "core/reactions/url_launcher.h"
#include "shell/url_opener.h"

namespace plix::shell {

// The client's way to the system's web handler: the shell's URL opener,
// which refuses anything but the addresses it allows.
class SystemUrlLauncher final : public plix::UrlLauncher {
public:
    explicit SystemUrlLauncher(const UrlOpener &opener) : opener_(opener) {}
    bool openUrl(const QUrl &url) override { return opener_.open(url.toString(QUrl::FullyEncoded)); }

private:
    const UrlOpener &opener_;
};

} // namespace plix::shell
