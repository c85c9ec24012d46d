#pragma once

#include "core/launch/display_locale.h"
#include "core/launch/display_locale_write_back.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>

#include <functional>
#include <memory>
#include <optional>

namespace plix {

class Clock;
class HttpClient;
class KeyValueStore;

struct DisplayLocaleStoreDeps {
    KeyValueStore *storage = nullptr; // required
    Clock *clock = nullptr;           // required: when the user chose
    HttpClient *http = nullptr;       // tells the service of choices; none: they stay local
    Market market = Market::Overseas; // the language switch is the market's
    // The device's preferred language tags, best first; default: the system's.
    std::function<QStringList()> preferredLanguages;
};

struct DisplayLocaleApplyOptions {
    bool adoptMode = true;
    // False for a configuration that did not come from the service just now.
    bool trustGate = true;
    // When the request that brought the settings was made (the store's
    // clock); without it a server mode is never adopted.
    std::optional<qint64> requestedAt;
};

// The display language: the user's chosen mode per account, whether the
// service lets them choose, and the locale every visible text follows.
class DisplayLocaleStore final : public QObject {
    Q_OBJECT
public:
    static inline const QString kStoragePrefix = QStringLiteral("@plix/display_locale_mode_v1:");
    static inline const QString kAnonAccount = QStringLiteral("anon");
    // The key of an account's chosen mode; "anon" for none.
    static QString storageKey(const std::optional<QString> &accountId);

    struct Snapshot {
        DisplayLocaleMode mode = DisplayLocaleMode::System;
        bool enabled = false;
        bool hydrated = false;
        std::optional<QString> accountId;
        std::optional<qint64> selectedAt; // the user's last explicit choice
    };

    // The collaborators must outlive the store and its tasks.
    explicit DisplayLocaleStore(DisplayLocaleStoreDeps deps, QObject *parent = nullptr);
    ~DisplayLocaleStore() override;

    const Snapshot &snapshot() const { return state_; }
    // "en-US", "ko-KR" or "zh-CN".
    QString activeLocale() const;
    // The locale requests carry: the active one while the service enabled the
    // choice, otherwise none.
    std::optional<QString> requestLocale() const;

    // For a new account: drops the unsent write-back, resets the store and
    // loads that account's stored mode. Nothing for the current account.
    QCoro::Task<> switchAccount(std::optional<QString> accountId);
    // Loads the current account's stored mode unless a mode was set since.
    QCoro::Task<> hydrate();
    // The user's choice: applied at once, stored for the account and for
    // "anon", and sent to the service for a signed-in account.
    QCoro::Task<> setMode(DisplayLocaleMode mode);
    // The launch settings' displayLocale {enabled, mode}.
    void applyLaunchSetting(const QJsonObject &settings, DisplayLocaleApplyOptions options = {});

signals:
    void changed();
    // Every visible text switches to `locale` at once.
    void activeLocaleChanged(const QString &locale);

private:
    QString accountKey() const { return storageKey(state_.accountId); }
    void publish();

    DisplayLocaleStoreDeps deps_;
    std::unique_ptr<DisplayLocaleWriteBack> writeBack_;
    Snapshot state_;
    bool bound_ = false;
    quint64 accountEpoch_ = 0; // bumps when the account changes
    quint64 modeEpoch_ = 0;    // bumps whenever the mode is set
    QString publishedLocale_;
};

} // namespace plix
