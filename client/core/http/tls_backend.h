#pragma once

#include <QtCore/QObject>

#include <functional>

class QThreadPool;

namespace plix {

// The first socket that may speak TLS loads the TLS backend (a plugin and
// the OpenSSL libraries) and then its ciphers and default configuration:
// some milliseconds, and any socket made meanwhile, on any thread, blocks on
// the backend's lock. This loads it once on a pool thread, and lets the UI
// thread make its sockets once that is done instead of waiting for it.
// Used on the UI thread only.
class TlsBackend final : public QObject {
    Q_OBJECT
public:
    static TlsBackend &instance();

    // `load` does the loading; the process's instance asks for the default
    // TLS configuration.
    explicit TlsBackend(std::function<void()> load, QObject *parent = nullptr);

    // Starts the load on `pool` unless it has started.
    void loadInBackground(QThreadPool &pool);
    bool isLoaded() const { return loaded_; }
    // Runs `then` on this object's thread once the backend has loaded: at
    // once when it has, never when `context` is gone first. Starts the load
    // on the global pool if nothing has, unless the load is not on demand.
    void whenLoaded(QObject *context, std::function<void()> then);
    // Off: whenLoaded() waits for loadInBackground(), so that its owner can
    // choose the moment.
    void setLoadOnDemand(bool onDemand) { onDemand_ = onDemand; }

signals:
    void loaded();

private:
    std::function<void()> load_;
    bool onDemand_ = true;
    bool started_ = false;
    bool loaded_ = false;
};

} // namespace plix
