/*
 * Reduces the system's reachability to one flag, down or not, and signals only when that flag
 * flips.
 */
#include "core/http/network_watch.h"

#include "core/logging/categories.h"

namespace plix {

NetworkWatch::NetworkWatch(Source source, QObject *parent) : QObject(parent) {
    if (source == Source::None)
        return;
    if (!QNetworkInformation::loadDefaultBackend()) {
        qCInfo(lcHttp, "no network information backend; the network state is not followed");
        return;
    }
    QNetworkInformation *information = QNetworkInformation::instance();
    connect(information, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) { setReachability(reachability); });
    // The signal reports only later changes, so the starting state is read here.
    setReachability(information->reachability());
}

void NetworkWatch::setReachability(QNetworkInformation::Reachability reachability) {
    // Unknown is not down: a backend that cannot tell must not stop the line.
    const bool down = reachability == QNetworkInformation::Reachability::Disconnected;
    if (down == down_)
        return;
    // Stored before the signals, so a slot calling isKnownDown() sees the new state. Disconnected
    // to Unknown also counts as coming back.
    down_ = down;
    emit knownDownChanged();
    if (!down)
        emit cameOnline();
}

} // namespace plix
