// Typed reading of the chart documents that the renderers draw. A key holding
// another JSON type than the renderer expects fails the drawing, as a strict
// decoder would; null and absent keys leave the zero value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/value.h"
#include "util/error.h"

namespace tarn::charts {

// The decoding error for `value` found at `path` where `want` was expected,
// e.g. "json: cannot unmarshal number into chart field labels[2] of type string".
Error FieldTypeError(const json::Value& value, std::string_view path, std::string_view want);

// Each reader accepts null (or a missing value, passed as nullptr) and then
// leaves `out` unchanged.
Error ReadText(const json::Value* value, std::string_view path, std::string& out);
Error ReadBool(const json::Value* value, std::string_view path, bool& out);
Error ReadNumber(const json::Value* value, std::string_view path, std::optional<double>& out);
Error ReadNumber(const json::Value* value, std::string_view path, double& out);
// A whole number that fits in 64 bits.
Error ReadInteger(const json::Value* value, std::string_view path, long long& out);

// The elements of a list (nullptr for null or a missing key), or the decoding
// error when `value` is something else.
Result<const json::Array*> ReadList(const json::Value* value, std::string_view path);
// An object's members (nullptr for null or missing), or the decoding error.
Result<const json::Object*> ReadObject(const json::Value* value, std::string_view path);

std::string ElementPath(std::string_view list_path, std::size_t index);

}  // namespace tarn::charts
