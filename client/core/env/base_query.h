#pragma once

#include "core/env/market.h"
#include "core/env/query_params.h"

#include <QtCore/QJsonValue>
#include <QtCore/QString>

namespace plix {

// Version of the card templates this client can render.
inline constexpr int CARD_CATALOG_VERSION = 5;

// Raw build facts; any field may be absent (Undefined) or of any JSON type.
struct CommonQueryInput {
    QJsonValue channel{QJsonValue::Undefined};
    QJsonValue version{QJsonValue::Undefined};
    QJsonValue build{QJsonValue::Undefined};
    QJsonValue deviceId{QJsonValue::Undefined};
    QJsonValue flavor{QJsonValue::Undefined};
    QJsonValue platform{QJsonValue::Undefined};
};

// cardCatalog, channel, version, build, then deviceId, flavor and platform
// when they hold a usable value. Strings are trimmed; empty counts as absent.
QueryParams buildCommonQueryParams(const CommonQueryInput &input);

// What the system reports for the language and zone parameters; empty when unknown.
struct SystemLocaleFacts {
    QString languageTag; // e.g. "en-US"
    QString timeZoneId;  // IANA name
};
SystemLocaleFacts systemLocaleFacts();

// The common parameters followed by api_region, api_lang and api_tz.
QueryParams composeBaseQuery(const CommonQueryInput &input, Market market, const SystemLocaleFacts &locale);

// This build's common parameters, computed once per process; a fresh copy on
// every call.
QueryParams getBuildQuery();

// The query every request in the market carries: the build's parameters and
// the market's, computed once per process; a fresh copy on every call.
QueryParams getBaseQuery(Market market);

} // namespace plix
