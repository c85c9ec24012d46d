#pragma once

#include <QtCore/QLatin1StringView>

#include <exception>

namespace plix {

// Why a card was not rendered. Reported by name; the message then shows its
// ordinary body.
enum class CardFailure {
    InvalidTemplate,
    InvalidCard,
    InvalidData,
    UnsupportedCatalog,
    UnsupportedRenderer,
    UnsupportedComponent,
    UnsupportedEnum,
    NodeLimitExceeded,
    DepthLimitExceeded,
    TextLimitExceeded,
    ListLimitExceeded,
    ValueTypeMismatch,
    InvalidActionArgs,
    InvalidListKey,
};

// "invalid_template", "node_limit_exceeded", ...
QLatin1StringView cardFailureName(CardFailure failure);

// Thrown inside the check and the resolver and caught at their entry points;
// never leaves them.
struct CardFailureSignal : std::exception {
    explicit CardFailureSignal(CardFailure reason) : reason(reason) {}
    CardFailure reason;
};

[[noreturn]] inline void failCard(CardFailure reason) {
    throw CardFailureSignal(reason);
}

} // namespace plix
