/*
 * Lets a test read an asynchronous WebSocket as if it were sequential. Incoming text is parsed and
 * queued in frames_ in order of arrival, and the wait calls search that queue until a frame
 * matches or the time is up. QWebSocket delivers through the event loop, so the queue fills during
 * the waits.
 */
#include "ws_test_client.h"

#include "support/await.h"

#include <QtCore/QJsonDocument>
#include <QtNetwork/QNetworkRequest>
#include <QtWebSockets/QWebSocketHandshakeOptions>

using namespace Qt::StringLiterals;

namespace plix::test {

WsTestClient::WsTestClient() {
    connect(&socket_, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        // Text that is not a JSON object is queued as an empty object. It has no type, so it is
        // passed over and dropped with the next match behind it.
        frames_.append(QJsonDocument::fromJson(text.toUtf8()).object());
    });
    connect(&socket_, &QWebSocket::disconnected, this, [this] { closed_ = true; });
}

bool WsTestClient::open(const QUrl &url, const QString &accessToken) {
    QStringList protocols{u"mirelo.im.v1"_s};
    if (!accessToken.isEmpty())
        protocols.append(u"bearer."_s + accessToken);
    return openWithProtocols(url, protocols);
}

bool WsTestClient::openWithProtocols(const QUrl &url, const QStringList &protocols) {
    QWebSocketHandshakeOptions options;
    options.setSubprotocols(protocols);
    // Reset first, or a close from an earlier connection would end the wait below at once.
    closed_ = false;
    socket_.open(QNetworkRequest(url), options);
    // A disconnect ends the wait early, so a failed opening need not use up the 5 seconds. The
    // state decides the result, not the reason the wait ended.
    waitUntil([&] { return socket_.state() == QAbstractSocket::ConnectedState || closed_; }, 5000);
    return socket_.state() == QAbstractSocket::ConnectedState;
}

std::optional<QJsonObject> WsTestClient::waitFor(const std::function<bool(const QJsonObject &)> &match,
                                                  int timeoutMs) {
    std::optional<QJsonObject> found;
    waitUntil(
        [&] {
            for (qsizetype i = 0; i < frames_.size(); ++i) {
                if (match(frames_[i])) {
                    found = frames_[i];
                    // With frames A, B, C and a match on B, i is 1 and remove(0, 2) leaves C. A is
                    // gone for later waits, so tests must wait in order of arrival; without a
                    // match the queue stays whole.
                    frames_.remove(0, i + 1);
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

std::optional<QJsonObject> WsTestClient::waitForType(const QString &type, int timeoutMs) {
    return waitFor([&](const QJsonObject &frame) { return frame.value(u"type"_s).toString() == type; }, timeoutMs);
}

std::optional<QJsonObject> WsTestClient::waitForEvent(const QString &event, int timeoutMs) {
    return waitFor(
        [&](const QJsonObject &frame) {
            // The type is checked as well because other frames, such as ready and pong, also carry
            // a payload.event.
            return frame.value(u"type"_s).toString() == u"event"_s &&
                   frame.value(u"payload"_s).toObject().value(u"event"_s).toString() == event;
        },
        timeoutMs);
}

bool WsTestClient::waitForClose(int timeoutMs) {
    // The flag stays set after a disconnect, so a close that came before this call counts too.
    return waitUntil([&] { return closed_; }, timeoutMs);
}

void WsTestClient::send(const QJsonObject &frame) {
    socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

} // namespace plix::test
