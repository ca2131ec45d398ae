// How much data a diagnostic response holds: its JSON array elements,
// counted through every level of nesting.
#pragma once

#include <string_view>

#include "util/error.h"

namespace tarn::commands {

// For an array its number of elements plus the counts of its elements, for
// an object the sum of the counts of its values (the last of repeated keys
// counting, as a decoder keeps it), for anything else 0. `json_text` is one
// valid JSON document; numbers are never converted, so none is out of range.
Result<long long> diagnostic_array_elements(std::string_view json_text);

}  // namespace tarn::commands
