#pragma once

// The components a template may use and the fields each takes.

#include <QtCore/QStringView>

#include <initializer_list>
#include <optional>
#include <span>

namespace plix {

enum class CardComponent {
    Col, Row, List, MessageBody, ReminderStack, Text, Sticker, Octo, Avatars, Thumbnail, Badge, Icon, Switch,
    Button, Divider,
};

std::optional<CardComponent> cardComponent(QStringView name);

// How a field is written in a template.
enum class CardFieldKind {
    TextValue,   // string or reference
    BoolValue,   // boolean or reference
    BoolLiteral,
    Enum,        // one of `choices`
    EnumOrRef,   // one of `choices`, or a reference
    Reference,
    Path,
    Action,
    Node,
    Nodes,
    Gap,         // 0, 4, 8 or 12
    IntRange,    // integer in [min, max]
};

struct CardField {
    QStringView name;
    CardFieldKind kind;
    std::initializer_list<QStringView> choices = {};
    bool required = false;
    int min = 0;
    int max = 0;
};

// Every field of the component, besides `t`, `if` and `unless`.
std::span<const CardField> cardComponentFields(CardComponent component);

} // namespace plix
