/*
 * Implements the strict readers of chart payload fields. Each reader treats a missing key
 * (nullptr) and JSON null alike as absent and leaves its output untouched. It writes the value
 * when the JSON kind matches, and otherwise returns FieldTypeError built from the value's kind and
 * the caller's path. ElementPath gives callers the "list[i]" paths to pass down, so that an error
 * deep in a list names the exact element.
 */
#include "charts/model_fields.h"

#include <cmath>

#include "json/encode.h"
#include "util/try.h"

namespace tarn::charts {

namespace {

bool Absent(const json::Value* value) { return value == nullptr || value->is_null(); }

}  // namespace

Error FieldTypeError(const json::Value& value, std::string_view path, std::string_view want) {
  std::string message = "json: cannot unmarshal ";
  message += json::kind_name(value);
  // Only numbers carry their value in the message (e.g. "number 276"); strings, bools, lists and
  // objects are named by kind alone.
  if (value.is_number()) {
    message += ' ';
    json::append_number(message, value.as_number());
  }
  message += " into chart field ";
  message += path;
  message += " of type ";
  message += want;
  return Error::plain(std::move(message));
}

Error ReadText(const json::Value* value, std::string_view path, std::string& out) {
  if (Absent(value)) return {};
  if (!value->is_string()) return FieldTypeError(*value, path, "string");
  out = std::string(value->as_string());
  return {};
}

Error ReadBool(const json::Value* value, std::string_view path, bool& out) {
  if (Absent(value)) return {};
  if (!value->is_bool()) return FieldTypeError(*value, path, "bool");
  out = value->as_bool();
  return {};
}

Error ReadNumber(const json::Value* value, std::string_view path, std::optional<double>& out) {
  if (Absent(value)) return {};
  if (!value->is_number()) return FieldTypeError(*value, path, "number");
  out = value->as_number();
  return {};
}

// Goes through the optional overload so that an absent value keeps whatever `out` held before
// instead of writing 0.
Error ReadNumber(const json::Value* value, std::string_view path, double& out) {
  std::optional<double> n;
  TRY(ReadNumber(value, path, n));
  if (n) out = *n;
  return {};
}

Error ReadInteger(const json::Value* value, std::string_view path, long long& out) {
  if (Absent(value)) return {};
  // 2^63 is the first double beyond the 64-bit range.
  if (!value->is_number() || std::trunc(value->as_number()) != value->as_number() ||
      std::fabs(value->as_number()) >= 9223372036854775808.0) {
    return FieldTypeError(*value, path, "int");
  }
  // The cast is well defined because the value was just shown to be whole and below 2^63 in
  // magnitude; since the bound is applied to the magnitude, -2^63 is refused as well.
  out = static_cast<long long>(value->as_number());
  return {};
}

Result<const json::Array*> ReadList(const json::Value* value, std::string_view path) {
  // A null pointer here is success meaning "absent", so callers must check the pointer as well as
  // the error.
  if (Absent(value)) return static_cast<const json::Array*>(nullptr);
  if (!value->is_array()) return FieldTypeError(*value, path, "list");
  return &value->as_array();
}

Result<const json::Object*> ReadObject(const json::Value* value, std::string_view path) {
  if (Absent(value)) return static_cast<const json::Object*>(nullptr);
  if (!value->is_object()) return FieldTypeError(*value, path, "object");
  return &value->as_object();
}

// For example ElementPath("countries", 0) gives "countries[0]", which FieldTypeError then extends
// with ".adds".
std::string ElementPath(std::string_view list_path, std::size_t index) {
  return std::string(list_path) + "[" + std::to_string(index) + "]";
}

}  // namespace tarn::charts
