#pragma once

#include <QtCore/QObject>
#include <QtNetwork/QNetworkInformation>

namespace plix {

// What the system says of the network, through Qt's default network
// information backend (NetworkManager on a Linux desktop). Without a backend
// the network is never known to be down and never comes back.
class NetworkWatch final : public QObject {
    Q_OBJECT
public:
    enum class Source {
        System, // the default backend, when one loads
        None,   // nothing but setReachability (tests)
    };

    explicit NetworkWatch(Source source = Source::System, QObject *parent = nullptr);

    // True only while the backend reports no network at all.
    bool isKnownDown() const { return down_; }
    // What the backend's reachability signal calls; tests call it directly.
    void setReachability(QNetworkInformation::Reachability reachability);

signals:
    // The network is back after it was known to be down.
    void cameOnline();
    // isKnownDown() changed either way.
    void knownDownChanged();

private:
    bool down_ = false;
};

} // namespace plix
