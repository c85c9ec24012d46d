/*
 * Replaces the network end of a realtime line in tests. The factory gives each new connection a
 * fake socket that records the client's calls, and the test plays the server by emitting messages
 * and closures. Nothing is answered by itself, so the test decides every server event and its
 * order.
 */
#pragma once

#include "core/realtime/realtime_socket.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <memory>
#include <vector>

namespace plix::test {

// A socket whose server side is the test: it records what the client sends
// and lets the test push frames and close the line.
class FakeRealtimeSocket final : public RealtimeSocket {
public:
    FakeRealtimeSocket(QUrl url, QStringList protocols) : url(std::move(url)), protocols(std::move(protocols)) {}

    void open() override { opened = true; }
    // A failed send is not recorded, so sent holds only what was accepted.
    bool send(const QString &text) override {
        if (failSends)
            return false;
        sent << text;
        return true;
    }
    // Emits no closed signal; a test that needs one calls serverClose().
    void close(int code, const QString &reason) override {
        closedByClient = true;
        closeCode = code;
        closeReason = reason;
    }

    void push(const QJsonObject &frame) { emit messageReceived(QString::fromUtf8(QJsonDocument(frame).toJson())); }
    void pushText(const QString &text) { emit messageReceived(text); }
    // 1006 is the WebSocket code for a line lost without a close frame.
    void serverClose(int code = 1006) { emit closed(code, QString()); }

    // Frames the client sent, parsed.
    QList<QJsonObject> sentFrames() const {
        // Text that is not a JSON object becomes an empty object, keeping positions equal to those
        // in sent.
        QList<QJsonObject> frames;
        for (const QString &text : sent)
            frames << QJsonDocument::fromJson(text.toUtf8()).object();
        return frames;
    }
    QList<QJsonObject> sentOfType(const QString &type) const {
        QList<QJsonObject> frames;
        for (const QJsonObject &frame : sentFrames()) {
            if (frame.value(QLatin1StringView("type")).toString() == type)
                frames << frame;
        }
        return frames;
    }

    QUrl url;
    QStringList protocols;
    QStringList sent;
    bool opened = false;
    bool failSends = false;
    bool closedByClient = false;
    int closeCode = 0;
    QString closeReason;
};

class FakeRealtimeSocketFactory {
public:
    // The returned function captures this, so the factory must outlive it. It hands out plain
    // pointers while sockets keeps ownership, so closed sockets can still be inspected.
    RealtimeSocketFactory factory() {
        return [this](const QUrl &url, const QStringList &protocols) -> RealtimeSocket * {
            sockets.push_back(std::make_unique<FakeRealtimeSocket>(url, protocols));
            return sockets.back().get();
        };
    }
    FakeRealtimeSocket *last() const { return sockets.empty() ? nullptr : sockets.back().get(); }
    int count() const { return int(sockets.size()); }

    std::vector<std::unique_ptr<FakeRealtimeSocket>> sockets;
};

} // namespace plix::test
