/*
 * Loads the agent's personalities for one island and changes the current one. Both actions are
 * coroutines that set a busy flag, emit changed(), wait for the service and emit again once the
 * flag is cleared. After each wait the lifetime signal is tested before any member is used, since
 * the view may have gone meanwhile.
 */
#include "app/features/companion/agent_persona_view.h"

#include "app/i18n/locale_store.h"
#include "app/overlays/toast_host.h"
#include "core/companion/island_agent_api.h"

using namespace Qt::StringLiterals;

namespace plix::app {

AgentPersonaView::AgentPersonaView(Deps deps, Island island, QObject *screen)
    : ScreenViewModel(screen), deps_(std::move(deps)), island_(std::move(island)) {}

void AgentPersonaView::reload() {
    [[maybe_unused]] auto task = runLoad();
}

void AgentPersonaView::choose(const QString &code) {
    [[maybe_unused]] auto task = runChoose(code);
}

QCoro::Task<> AgentPersonaView::runLoad() {
    // A reload during a running load is dropped, not queued.
    if (loading_)
        co_return;
    const AbortSignal signal = lifetime();
    loading_ = true;
    failed_ = false;
    emit changed();
    try {
        auto call = deps_.api->listPersonas(island_.spaceNo, signal);
        const AgentPersonaList list = co_await std::move(call);
        if (signal.aborted())
            co_return;
        // Replaced only once an answer is here, so the old options stay listed during a load and
        // after a failed one.
        options_.clear();
        for (const AgentPersonaOption &o : list.options)
            options_.append(QVariantMap{{u"code"_s, o.code}, {u"label"_s, o.label}});
        current_ = list.current.code;
    } catch (...) {
        if (signal.aborted())
            co_return;
        failed_ = true;
        deps_.toasts->show(deps_.locale->text(u"companion.personasFailed"_s), u"error"_s);
    }
    loading_ = false;
    emit changed();
}

QCoro::Task<> AgentPersonaView::runChoose(QString code) {
    // canChoose() is false while choosing_ is set, which drops a second choice made before the
    // first is answered.
    if (!canChoose() || code == current_)
        co_return;
    const AbortSignal signal = lifetime();
    choosing_ = true;
    emit changed();
    // An island that carries a persona code sends a key with the change and then loads the list
    // again for the current code; without one, the answer's own code is taken.
    const bool resync = island_.personaCode.has_value();
    std::optional<QString> key;
    if (resync)
        key = deps_.newIdempotencyKey();
    try {
        auto call = deps_.api->updatePersona(island_.spaceNo, island_.conversationId, code, key, signal);
        const AgentPersonaUpdate answer = co_await std::move(call);
        if (signal.aborted())
            co_return;
        if (resync) {
            if (deps_.syncLatest)
                deps_.syncLatest();
            auto again = runLoad();
            co_await std::move(again);
            if (signal.aborted())
                co_return;
        } else {
            current_ = answer.current.code;
        }
    } catch (...) {
        if (signal.aborted())
            co_return;
        deps_.toasts->show(deps_.locale->text(u"companion.personaFailed"_s), u"error"_s);
    }
    choosing_ = false;
    emit changed();
}

} // namespace plix::app
