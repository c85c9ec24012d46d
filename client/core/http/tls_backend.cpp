#include "core/http/tls_backend.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>
#include <QtNetwork/QSslConfiguration>

namespace plix {

TlsBackend &TlsBackend::instance() {
    // Left for the process: pool work may still point at it.
    static TlsBackend *backend = new TlsBackend([] { QSslConfiguration::defaultConfiguration(); });
    return *backend;
}

TlsBackend::TlsBackend(std::function<void()> load, QObject *parent) : QObject(parent), load_(std::move(load)) {}

void TlsBackend::loadInBackground(QThreadPool &pool) {
    if (std::exchange(started_, true))
        return;
    // The pool never touches `this`: the answer goes through the
    // application object, and the pointer is checked on the UI thread.
    pool.start([load = load_, self = QPointer(this)] {
        load();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (!self)
                    return;
                self->loaded_ = true;
                emit self->loaded();
            },
            Qt::QueuedConnection);
    });
}

void TlsBackend::whenLoaded(QObject *context, std::function<void()> then) {
    if (loaded_) {
        then();
        return;
    }
    connect(this, &TlsBackend::loaded, context, std::move(then), Qt::SingleShotConnection);
    if (onDemand_)
        loadInBackground(*QThreadPool::globalInstance());
}

} // namespace plix
