#pragma once

#include "app/nav/screen_view_model.h"

#include <QCoro/QCoroTask>
#include <QtCore/QVariantList>

#include <functional>
#include <optional>

namespace plix {
class IslandAgentApi;
}

namespace plix::app {

class LocaleStore;
class ToastHost;

// The island agent's personalities in the island's settings: the list, the
// current one, and choosing another (one change at a time).
class AgentPersonaView final : public ScreenViewModel {
    Q_OBJECT
    Q_PROPERTY(QVariantList options READ options NOTIFY changed)
    Q_PROPERTY(QString current READ current NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool canChoose READ canChoose NOTIFY changed)

public:
    struct Island {
        QString spaceNo;
        QString conversationId;
        bool canChoose = false;            // agent_persona and agent_persona.write
        std::optional<QString> personaCode; // the island card's: changes go with a key, then a resync
    };
    struct Deps {
        IslandAgentApi *api = nullptr;
        ToastHost *toasts = nullptr;
        LocaleStore *locale = nullptr;
        std::function<QString()> newIdempotencyKey;
        std::function<void()> syncLatest;
    };
    AgentPersonaView(Deps deps, Island island, QObject *screen);

    QVariantList options() const { return options_; }
    QString current() const { return current_; }
    bool loading() const { return loading_; }
    bool failed() const { return failed_; }
    bool canChoose() const { return island_.canChoose && !choosing_; }

    Q_INVOKABLE void reload();
    Q_INVOKABLE void choose(const QString &code);

    QCoro::Task<> runLoad();
    QCoro::Task<> runChoose(QString code);

signals:
    void changed();

private:
    Deps deps_;
    Island island_;
    QVariantList options_;
    QString current_;
    bool loading_ = false;
    bool failed_ = false;
    bool choosing_ = false;
};

} // namespace plix::app
