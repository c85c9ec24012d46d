#pragma once

// The schema layer: readers that turn wire JSON into typed structs and name
// the failing path ("data.items[3].title") when the JSON does not fit.
#include "core/schema/collections.h"
#include "core/schema/enums.h"
#include "core/schema/key.h"
#include "core/schema/object_reader.h"
#include "core/schema/parse.h"
#include "core/schema/readers.h"
#include "core/schema/tristate.h"
