// Reading members of a decoded object into typed fields, with the
// messages of a strict struct decoder: absent and null members leave the
// field unchanged, a member of the wrong type is an error.
#pragma once

#include <string>
#include <string_view>

#include "json/value.h"
#include "util/error.h"

namespace tarn::json {

// `value` must be an object or null; `type` names the record in messages.
Error expect_object(const Value& value, std::string_view type);
Error read_string(const Value& object, std::string_view key, std::string_view type, std::string& out);
// Whole numbers only; a fraction or a value out of range is an error.
Error read_integer(const Value& object, std::string_view key, std::string_view type, long long& out);

}  // namespace tarn::json
