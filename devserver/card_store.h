#pragma once

#include "devserver/card_templates.h"

#include <QtCore/QJsonObject>
#include <QtCore/QStringList>

#include <optional>

namespace plix::devserver {

class Database;

// Cards attached to messages: their current data, the card sent for them,
// and the actions that change them (each opId answered once, then repeated).
class CardStore {
public:
    explicit CardStore(Database &db) : db_(db) {}

    // How the message itself carries the card.
    enum class Announce { Full, Deferred, Hidden };
    // Stores the card and puts its announcement into the message's payload.
    void attach(const QString &messageId, DemoCardKind kind, const QJsonObject &data, const QStringList &deps,
                Announce announce, std::optional<qint64> validUntilMs = std::nullopt);

    bool has(const QString &messageId);
    QString conversationOf(const QString &messageId);
    // The full card, or {hidden: true}; empty for a message without one.
    QJsonObject card(const QString &messageId);

    struct ActionOutcome {
        QJsonObject answer;     // {ok, attachedCard} or {code}
        QStringList changedDeps; // to announce with card.changed
    };
    // Throws ApiError 400 for a body that is not an action.
    ActionOutcome act(const QString &messageId, const QJsonObject &body);

    // Test control: merges `patch` into the card's data (and sets or clears
    // its expiry); returns the card's dependencies.
    QStringList update(const QString &messageId, const QJsonObject &patch,
                       std::optional<std::optional<qint64>> validUntilMs);

private:
    struct Row {
        DemoCardKind kind;
        QJsonObject data;
        QStringList deps;
        std::optional<qint64> validUntilMs;
        bool hidden = false;
    };
    std::optional<Row> row(const QString &messageId);
    void save(const QString &messageId, const Row &row);
    QJsonObject cardOf(const Row &row) const;
    // The message's payload follows the card, unless it announced it deferred.
    void refreshPayload(const QString &messageId, const QJsonObject &card);
    std::optional<QString> apply(Row &row, const QString &type, const QJsonObject &args);

    Database &db_;
};

} // namespace plix::devserver
