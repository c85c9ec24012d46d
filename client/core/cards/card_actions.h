#pragma once

// Card actions: the types a template may name, the check of a resolved
// action ({type, args} with no reference left), which of them go to the
// service and which the screen handles, and where navigation goes.

#include <QtCore/QJsonObject>

#include <optional>

namespace plix {

enum class CardActionType {
    ReminderSetStatus,
    FireAck,
    FireSetStatus,
    ReminderOpenDetail,
    ReminderEdit,
    ReminderOpenManage,
    ReminderOpenPresets,
    ReminderOpenCreate,
    AppOpen,
    AppUpdate,
    AppDelete,
    MomentOpen,
};

std::optional<CardActionType> cardActionType(QStringView name);
QLatin1StringView cardActionName(CardActionType type);

// The type of a resolved action whose arguments fit its type, else nullopt.
std::optional<CardActionType> checkResolvedCardAction(const QJsonObject &action);

// Actions performed by the service (with an opId); the others open screens.
bool isServiceCardAction(CardActionType type);

// The screen a navigation action opens, as a path of the route table; the
// action's own conversation when it names none. Nullopt for service actions.
std::optional<QString> cardNavigationPath(const QJsonObject &action, const QString &conversationId);

// Actions on one target run one after another: the task for a reminder
// status, the record for mini-app changes, else the card.
QString cardActionTarget(const QJsonObject &action, const QString &conversationId, const QString &messageId);

// The body of POST .../actions: the resolved action plus its opId.
QJsonObject cardActionRequest(const QJsonObject &action, const QString &opId);

} // namespace plix
