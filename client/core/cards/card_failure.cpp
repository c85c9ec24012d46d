/*
 * Gives each card failure the text it is reported by, through one table and a lookup in it.
 */
#include "core/cards/card_failure.h"

#include "core/schema/enums.h"

namespace plix {
namespace {

// A reason added to CardFailure needs a row here, since its name is looked up in this table alone.
// The names are what reports carry, so changing one changes the reported text.
constexpr schema::EnumName<CardFailure> kFailureNames[] = {
    {"invalid_template", CardFailure::InvalidTemplate},
    {"invalid_card", CardFailure::InvalidCard},
    {"invalid_data", CardFailure::InvalidData},
    {"unsupported_catalog", CardFailure::UnsupportedCatalog},
    {"unsupported_renderer", CardFailure::UnsupportedRenderer},
    {"unsupported_component", CardFailure::UnsupportedComponent},
    {"unsupported_enum", CardFailure::UnsupportedEnum},
    {"node_limit_exceeded", CardFailure::NodeLimitExceeded},
    {"depth_limit_exceeded", CardFailure::DepthLimitExceeded},
    {"text_limit_exceeded", CardFailure::TextLimitExceeded},
    {"list_limit_exceeded", CardFailure::ListLimitExceeded},
    {"value_type_mismatch", CardFailure::ValueTypeMismatch},
    {"invalid_action_args", CardFailure::InvalidActionArgs},
    {"invalid_list_key", CardFailure::InvalidListKey},
};

} // namespace

QLatin1StringView cardFailureName(CardFailure failure) {
    return schema::nameOf(kFailureNames, failure);
}

} // namespace plix
