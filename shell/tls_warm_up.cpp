#include "shell/tls_warm_up.h"

#include <QtCore/QThreadPool>
#include <QtNetwork/QSslConfiguration>

namespace plix::shell {

void warmUpTlsInBackground() {
    // The default configuration loads the backend and then its ciphers, all
    // that a new socket needs; the backend's own lock makes a socket made
    // meanwhile wait for it.
    QThreadPool::globalInstance()->start([] { QSslConfiguration::defaultConfiguration(); });
}

} // namespace plix::shell
