/*
 * Holds the private-mode settings and island flags of one account in a snapshot, fills it from the
 * API and answers the synchronous queries from it. A refresh or an update first calls
 * checkScope(), which resets the snapshot if the account changed and returns a test to repeat
 * after awaiting. Three counters tell stale work from current: one for the account scope, one for
 * settings requests, one for island reads. While the settings are not known, message details count
 * as hidden and the oyster as not allowed.
 */
#include "core/privacy/private_mode_controller.h"

#include "core/errors/error.h"
#include "core/privacy/privacy_errors.h"

using namespace Qt::StringLiterals;

namespace plix {

PrivateModeController::PrivateModeController(PrivateModeControllerDeps deps, QObject *parent)
    : QObject(parent), deps_(std::move(deps)) {
    snapshot_.scope = currentScope();
}

PrivateModeController::~PrivateModeController() = default;

Subscription PrivateModeController::subscribe(std::function<void()> listener) {
    auto connection = connect(this, &PrivateModeController::changed, this, std::move(listener));
    return Subscription([connection] { QObject::disconnect(connection); });
}

std::optional<QString> PrivateModeController::currentScope() const {
    const auto account = deps_.account ? deps_.account() : std::nullopt;
    if (!account || account->userNo.isEmpty())
        return std::nullopt;
    return account->apiOrigin + u':' + account->userNo;
}

bool PrivateModeController::inCurrentScope() const {
    // Signed out, both sides can be empty optionals and would compare equal, so a scope has to
    // exist first.
    return snapshot_.scope && snapshot_.scope == currentScope();
}

void PrivateModeController::reset() {
    ++scopeGeneration_;
    ++requestGeneration_;
    settingsRead_.reset();
    islandReads_.clear();
    // The revision survives the reset and grows, say from 7 to 8; starting again at 0 could repeat
    // a value listeners have already seen.
    const quint64 revision = snapshot_.revision + 1;
    snapshot_ = PrivateModeSnapshot();
    snapshot_.scope = currentScope();
    snapshot_.revision = revision;
    emit changed();
}

std::function<bool()> PrivateModeController::checkScope() {
    const auto scope = currentScope();
    if (scope != snapshot_.scope)
        reset();
    // The generation catches a switch from account A to B and back: the scope string matches
    // again, but a reset in between has raised the number.
    return [self = QPointer(this), scope, generation = scopeGeneration_] {
        return self && scope && self->currentScope() == scope && self->scopeGeneration_ == generation;
    };
}

PrivacyCallScope PrivateModeController::callScope(std::function<bool()> isCurrent) const {
    const auto account = deps_.account ? deps_.account() : std::nullopt;
    return {account ? account->userNo : QString(), std::move(isCurrent)};
}

bool PrivateModeController::accept(const PrivateModeSettings &settings) {
    // With version 5 held, an answer of 4 is refused, while another 5 is taken and clears a failed
    // state.
    if (snapshot_.settings && settings.version < snapshot_.settings->version)
        return false;
    snapshot_.settings = settings;
    snapshot_.ready = true;
    snapshot_.failed = false;
    if (snapshot_.scope)
        dockTabSeen_.insert(*snapshot_.scope, settings.dockTabVisible && !settings.socialHidden);
    emit changed();
    return true;
}

void PrivateModeController::markFailed() {
    snapshot_.ready = false;
    snapshot_.failed = true;
    emit changed();
}

QCoro::Task<bool> PrivateModeController::refresh(bool force, ReadFreshness need) {
    const auto isCurrent = checkScope();
    if (!isCurrent())
        co_return false;
    if (settingsRead_ && !force) {
        const Deferred<bool> joined = *settingsRead_;
        co_return co_await joined;
    }
    const quint64 generation = ++requestGeneration_;
    snapshot_.ready = false;
    snapshot_.failed = false;
    emit changed();
    Deferred<bool> done;
    // Stored before the read starts, since readSettings() runs at once and may finish, and clear
    // this member, before it returns.
    settingsRead_ = done;
    auto read = readSettings(QPointer(this), isCurrent, need, generation, done);
    co_await std::move(read);
    co_return co_await done;
}

QCoro::Task<> PrivateModeController::readSettings(QPointer<PrivateModeController> self,
                                                  std::function<bool()> isCurrent, ReadFreshness need,
                                                  quint64 generation, Deferred<bool> done) {
    std::optional<PrivateModeSettings> answer;
    try {
        PrivacyCallScope scope = self->callScope(isCurrent);
        scope.shareLatest = need == ReadFreshness::Current;
        auto call = self->deps_.api->read(std::move(scope));
        answer = co_await std::move(call);
    } catch (const std::exception &) {
        // Reported below as a failed read; the caller sees false.
    }
    bool accepted = false;
    if (self && isCurrent() && generation == self->requestGeneration_) {
        accepted = answer && self->accept(*answer);
        if (!accepted)
            self->markFailed();
    }
    // Only the latest read clears the member; an older one would drop the handle that others join.
    if (self && generation == self->requestGeneration_)
        self->settingsRead_.reset();
    // Resolved even when the controller is gone, so nobody who joined is left waiting.
    done.resolve(accepted);
}

// The snapshot keeps its values; a running read loses its claim to change them, and the next
// refresh() starts a new one.
void PrivateModeController::invalidate() {
    ++requestGeneration_;
    settingsRead_.reset();
}

QCoro::Task<PrivateModeSettings> PrivateModeController::update(PrivateModePatch patch) {
    if (patch.isEmpty())
        throw ValidationError(u"patch"_s, u"sets no protection"_s);
    const auto isCurrent = checkScope();
    if (!isCurrent() || !snapshot_.ready || !snapshot_.settings || snapshot_.saving)
        throw PrivacySettingsUnavailableError();
    const qint64 expected = snapshot_.settings->version;
    const quint64 generation = ++requestGeneration_;
    snapshot_.saving = true;
    emit changed();

    QPointer self(this);
    std::optional<PrivateModeSettings> answer;
    std::exception_ptr failure;
    try {
        auto call = deps_.api->update(patch, expected, callScope(isCurrent));
        answer = co_await std::move(call);
        // Based on version 5, the answer must carry 6 or more and show each value the patch sets.
        if (answer->version <= expected || !patch.isReflectedIn(*answer))
            throw PrivacyUpdateUnconfirmedError();
    } catch (...) {
        // Kept for later because co_await is not allowed inside a catch block, and the failure
        // path below has to await a reread.
        failure = std::current_exception();
    }
    if (!self || !isCurrent()) {
        // Another account's answer: never applied here.
        if (failure)
            std::rethrow_exception(failure);
        throw ScopeChangedError();
    }
    snapshot_.saving = false;
    emit changed();

    if (failure) {
        // A failed save may still have reached the service, so the settings are read again. If
        // that leaves no version above the one sent, the outcome stays open and the state is
        // marked failed.
        auto reread = refresh(true);
        co_await std::move(reread);
        if (self && isCurrent() && (!snapshot_.settings || snapshot_.settings->version <= expected))
            markFailed();
        std::rethrow_exception(failure);
    }
    if (generation != requestGeneration_) {
        // Something read or invalidated meanwhile: the service's word wins.
        auto reread = refresh(true);
        co_await std::move(reread);
    } else {
        accept(*answer);
    }
    // An island's flag depends on both members, so a change to the user's own settings can make
    // the cached flags stale.
    if (self && isCurrent())
        invalidateIsland();
    co_return *answer;
}

QCoro::Task<> PrivateModeController::refreshIsland(QString spaceNo) {
    const auto isCurrent = checkScope();
    if (!isCurrent() || spaceNo.isEmpty())
        co_return;
    if (const auto found = islandReads_.constFind(spaceNo); found != islandReads_.cend()) {
        const Deferred<> joined = found->done;
        co_await joined;
        co_return;
    }
    const quint64 generation = ++islandGeneration_;
    Deferred<> done;
    islandReads_.insert(spaceNo, {generation, done});

    QPointer self(this);
    std::optional<IslandPrivacy> answer;
    try {
        auto call = deps_.api->island(spaceNo, callScope(isCurrent));
        answer = co_await std::move(call);
    } catch (const std::exception &) {
        // The flag stays unset; the next use reads again.
    }
    // Comes before the self test so that joined callers are released even if the controller is
    // gone.
    done.resolve();
    if (!self)
        co_return;
    const auto read = islandReads_.constFind(spaceNo);
    if (read == islandReads_.cend() || read->generation != generation)
        co_return; // invalidated meanwhile
    islandReads_.erase(read);
    if (answer && isCurrent() && answer->spaceNo == spaceNo) {
        snapshot_.islands.insert(spaceNo, answer->protectedByPrivateMode);
        emit changed();
    }
}

// A running read is only forgotten: it later finds no entry, or one with another generation, and
// drops its answer. Without a number this applies to all islands.
void PrivateModeController::invalidateIsland(std::optional<QString> spaceNo) {
    if (spaceNo) {
        islandReads_.remove(*spaceNo);
        snapshot_.islands.remove(*spaceNo);
    } else {
        islandReads_.clear();
        snapshot_.islands.clear();
    }
    ++snapshot_.revision;
    snapshot_.invalidatedSpaceNo = spaceNo;
    emit changed();
}

bool PrivateModeController::readyNow() const {
    return inCurrentScope() && snapshot_.ready;
}

bool PrivateModeController::messageDetailsHiddenNow() const {
    // Details show only when the settings are loaded, no save is running and they say not to hide.
    return !(readyNow() && !snapshot_.saving && snapshot_.settings && !snapshot_.settings->hideMessageDetails);
}

bool PrivateModeController::oysterAllowedNow(const std::optional<QString> &spaceNo) const {
    if (!readyNow() || !snapshot_.settings || snapshot_.settings->oysterDisabled)
        return false;
    if (!spaceNo)
        return true;
    const auto flag = snapshot_.islands.constFind(*spaceNo);
    return flag != snapshot_.islands.cend() && !*flag;
}

// Gives a reason only for what is known, so None can come back while oysterAllowedNow() is false,
// for instance before the settings arrive.
OysterBlockReason PrivateModeController::oysterPrivacyBlockReason(const std::optional<QString> &spaceNo) const {
    if (!inCurrentScope())
        return OysterBlockReason::None;
    if (snapshot_.settings && snapshot_.settings->oysterDisabled)
        return OysterBlockReason::Mine;
    if (spaceNo && snapshot_.islands.value(*spaceNo, false))
        return OysterBlockReason::Partner;
    return OysterBlockReason::None;
}

std::optional<bool> PrivateModeController::useIslandPrivacy(const QString &spaceNo) {
    if (inCurrentScope()) {
        const auto flag = snapshot_.islands.constFind(spaceNo);
        if (flag != snapshot_.islands.cend())
            return *flag;
    }
    // Repeated calls join the same running read; changed() follows once a flag is stored.
    [[maybe_unused]] auto read = refreshIsland(spaceNo);
    return std::nullopt;
}

bool PrivateModeController::dockTabVisibleNow() const {
    if (!deps_.socialMarket)
        return false;
    // Does not ask for `ready`, so the tab stays put during a reread. Before the first answer, the
    // last value seen for this account stands in, or false.
    if (inCurrentScope() && snapshot_.settings)
        return snapshot_.settings->dockTabVisible && !snapshot_.settings->socialHidden;
    const auto scope = currentScope();
    return scope && dockTabSeen_.value(*scope, false);
}

} // namespace plix
