#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QJsonValue>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <optional>

namespace plix {

class HttpClient;

// Whether a desktop or web client of the account is signed in now
// (GET /api/me/desktop-presence).
struct DesktopPresence {
    bool online = false;
    QStringList clientTypes;
    bool operator==(const DesktopPresence &) const = default;
};

DesktopPresence readDesktopPresence(const QJsonValue &value);

// The status row's text key: the desktop, another (web) client, or none.
QString desktopPresenceStatusKey(const DesktopPresence &presence);

// The account's desktop presence and whether the phone is muted meanwhile
// (the notification settings' desktopMutePhoneEnabled, unknown until read).
// A failed read counts as offline. Only the newest refresh's answer applies.
class DesktopPresenceStore final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kTimeoutMs = 15'000;

    explicit DesktopPresenceStore(HttpClient &http, QObject *parent = nullptr);

    const DesktopPresence &presence() const { return presence_; }
    std::optional<bool> muteEnabled() const { return muteEnabled_; }
    void setMuteEnabled(std::optional<bool> enabled);

    QCoro::Task<> refresh();
    // Another account: nothing of the previous one shows.
    void clear();

signals:
    void changed();

private:
    HttpClient &http_;
    DesktopPresence presence_;
    std::optional<bool> muteEnabled_;
    quint64 generation_ = 0;
};

} // namespace plix
