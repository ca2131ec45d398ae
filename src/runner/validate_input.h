// Checking a request body against an operation's input schema before
// anything is sent. The schemas use a subset of JSON Schema: "type",
// "properties", "required", "additionalProperties" (false closes an
// object), "items" and "enum" (lists of texts).
#pragma once

#include <string_view>

#include "json/value.h"
#include "util/error.h"

namespace tarn::runner {

// Fails with an "invalid_input" command error naming the first problem
// found; null values are always valid. `path` names `value` in messages.
Error validate_input(const json::Value& value, const json::Object& schema, std::string_view path);

}  // namespace tarn::runner
