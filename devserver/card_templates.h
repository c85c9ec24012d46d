#pragma once

#include <QtCore/QJsonObject>

#include <optional>

namespace plix::devserver {

// The card kinds the local service attaches to agent messages.
enum class DemoCardKind { Reminders, Fire, AppRecord };

// The template of a kind, as the service sends it.
QJsonObject cardTemplateFor(DemoCardKind kind);
QString cardKindName(DemoCardKind kind);
std::optional<DemoCardKind> cardKindNamed(const QString &name);

} // namespace plix::devserver
