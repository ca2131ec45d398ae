// Member lookup with the leniency of a struct decoder: the exact key first,
// else a key that equals it under simple case folding ("Total" for "total").
#pragma once

#include <string_view>

#include "json/value.h"
#include "util/error.h"

namespace tarn::json {

// nullptr when `object` is not an object or has no such member.
const Value* find_folded(const Value& object, std::string_view key);

// Typed reads of a folded member into `out`, for records named `type` in
// messages. Absent and null members leave `out` unchanged; a member of
// another type is an error ("json: cannot unmarshal string into
// wishlistDay.Total of type float64").
Error read_folded_string(const Value& object, std::string_view key, std::string_view type, std::string& out);
Error read_folded_number(const Value& object, std::string_view key, std::string_view type, double& out);
Error read_folded_integer(const Value& object, std::string_view key, std::string_view type, long long& out);

}  // namespace tarn::json
