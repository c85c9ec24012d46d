#pragma once

#include "core/async/deferred.h"
#include "core/http/read_freshness.h"
#include "core/privacy/private_mode.h"
#include "core/privacy/private_mode_api.h"
#include "core/realtime/subscription.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <optional>

namespace plix {

// The signed-in account as private mode sees it.
struct PrivacyAccount {
    QString apiOrigin;
    QString userNo;
};

struct PrivateModeSnapshot {
    std::optional<QString> scope; // "<API origin>:<user number>", none while signed out
    std::optional<PrivateModeSettings> settings;
    bool ready = false;
    bool saving = false;
    bool failed = false;
    QHash<QString, bool> islands; // island number -> protected; unset until read
    quint64 revision = 0;         // grows whenever island flags are dropped
    std::optional<QString> invalidatedSpaceNo;
};

enum class OysterBlockReason { None, Mine, Partner };

struct PrivateModeControllerDeps {
    PrivateModeApi *api = nullptr; // must outlive the controller
    // The signed-in account, or nullopt; read before every operation.
    std::function<std::optional<PrivacyAccount>()> account;
    // The market has docks and public social content (never overseas).
    bool socialMarket = false;
};

// Holds the account's private-mode settings and the per-island flags for one
// account scope. Every answer is applied only while the scope and the
// generation it was asked for are still current; a change of account drops
// everything in flight.
class PrivateModeController final : public QObject {
    Q_OBJECT
public:
    explicit PrivateModeController(PrivateModeControllerDeps deps, QObject *parent = nullptr);
    ~PrivateModeController() override;

    const PrivateModeSnapshot &snapshot() const { return snapshot_; }
    // Called after every change of the snapshot.
    Subscription subscribe(std::function<void()> listener);

    // Drops everything and adopts the current account's scope.
    void reset();
    // Joins a read in flight unless forced; true when the settings were read
    // and accepted. With Current, the account's current answer will do.
    QCoro::Task<bool> refresh(bool force = false, ReadFreshness need = ReadFreshness::Newer);
    // Joins a read of the island in flight; a failure leaves the flag unset.
    QCoro::Task<> refreshIsland(QString spaceNo);
    // The next refresh starts a new read; an answer in flight is not applied.
    void invalidate();
    // One island, or every island when none is named.
    void invalidateIsland(std::optional<QString> spaceNo = std::nullopt);
    // Sends the patch on top of the held version. Throws
    // PrivacySettingsUnavailableError, PrivacyUpdateUnconfirmedError, the
    // service's error (after reading the settings again) or ScopeChangedError
    // when the account changed meanwhile.
    QCoro::Task<PrivateModeSettings> update(PrivateModePatch patch);

    // Answers for other features, all in the current scope.
    bool readyNow() const;
    // Hidden while nothing is known, while saving, or when the user asked.
    bool messageDetailsHiddenNow() const;
    bool oysterAllowedNow(const std::optional<QString> &spaceNo = std::nullopt) const;
    OysterBlockReason oysterPrivacyBlockReason(const std::optional<QString> &spaceNo = std::nullopt) const;
    // The island's flag; starts a read when it is unset.
    std::optional<bool> useIslandPrivacy(const QString &spaceNo);
    bool dockTabVisibleNow() const;

signals:
    void changed();

private:
    struct IslandRead {
        quint64 generation = 0;
        Deferred<> done;
    };

    std::optional<QString> currentScope() const;
    bool inCurrentScope() const;
    // Resets when the account moved on; returns the test of the scope now.
    std::function<bool()> checkScope();
    PrivacyCallScope callScope(std::function<bool()> isCurrent) const;
    bool accept(const PrivateModeSettings &settings);
    void markFailed();
    static QCoro::Task<> readSettings(QPointer<PrivateModeController> self, std::function<bool()> isCurrent,
                                      ReadFreshness need, quint64 generation, Deferred<bool> done);

    PrivateModeControllerDeps deps_;
    PrivateModeSnapshot snapshot_;
    quint64 scopeGeneration_ = 0;
    quint64 requestGeneration_ = 0;
    quint64 islandGeneration_ = 0;
    std::optional<Deferred<bool>> settingsRead_;
    QHash<QString, IslandRead> islandReads_;
    QHash<QString, bool> dockTabSeen_; // per scope: the last answer
};

} // namespace plix
