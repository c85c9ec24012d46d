#include "shell/tls_warm_up.h"

#include <QtCore/QThreadPool>
#include <QtNetwork/QSslSocket>

namespace plix::shell {

void warmUpTlsInBackground() {
    // The backend's own lock makes a socket made meanwhile wait for it.
    QThreadPool::globalInstance()->start([] { QSslSocket::supportsSsl(); });
}

} // namespace plix::shell
