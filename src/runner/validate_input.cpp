/*
 * Checks a JSON value against a small part of JSON Schema: "type", with "items" for arrays and
 * "required", "properties" and "additionalProperties" for objects, and "enum" when every option is
 * a string. Arrays and object members recurse through validate_input, and the first failure is
 * returned as an invalid_input command error naming the field. A null value passes any schema.
 */
#include "runner/validate_input.h"

#include <cmath>
#include <string>

#include "client/command_error.h"
#include "util/try.h"

namespace tarn::runner {

namespace {

// Whether `n` has no fractional part, as trunc(n) == n, without a call into
// libm (which checking an input would otherwise open): every double of
// magnitude 2^53 or more is whole, and below that the cast is exact.
bool is_whole(double n) {
  if (std::isnan(n)) return false;
  // The negated comparison also sends infinities here; 1e20 is whole, and casting it to long long
  // would overflow.
  if (!(std::fabs(n) < 0x1p53)) return true;
  // For example, 2.5 casts to 2, and 2.0 differs from 2.5, so it is not whole.
  return static_cast<double>(static_cast<long long>(n)) == n;
}

Error invalid(std::string message) { return command_error("invalid_input", std::move(message)); }

Error must_be(std::string_view path, std::string_view what) {
  return invalid(std::string(path) + " must be " + std::string(what));
}

// The type test; an unknown or missing "type" tests nothing.
Error check_type(const json::Value& value, const json::Object& schema, std::string_view path) {
  const json::Value* type = schema.find("type");
  if (type == nullptr || !type->is_string()) return {};
  std::string_view t = type->as_string();
  if (t == "string") {
    if (!value.is_string()) return must_be(path, "a string");
  } else if (t == "boolean") {
    if (!value.is_bool()) return must_be(path, "a boolean");
  } else if (t == "number") {
    if (!value.is_number()) return must_be(path, "a number");
  } else if (t == "integer") {
    if (!value.is_number()) return must_be(path, "a number");
    // 3.0 passes as an integer; 3.5 fails with "<path> must be an integer".
    if (!is_whole(value.as_number())) return must_be(path, "an integer");
  } else if (t == "array") {
    if (!value.is_array()) return must_be(path, "an array");
    const json::Value* items = schema.find("items");
    if (items != nullptr && items->is_object()) {
      const json::Array& elements = value.as_array();
      for (std::size_t i = 0; i < elements.size(); ++i) {
        // For example, the third element of "tags" is checked under the path "tags[2]".
        std::string element_path = std::string(path) + "[" + std::to_string(i) + "]";
        TRY(validate_input(elements[i], items->as_object(), element_path));
      }
    }
  } else if (t == "object") {
    if (!value.is_object()) return must_be(path, "an object");
    const json::Object& object = value.as_object();
    if (const json::Value* required = schema.find("required"); required != nullptr && required->is_array()) {
      for (const json::Value& name : required->as_array()) {
        // Names that are not strings are skipped, and only the first missing name is reported.
        if (name.is_string() && !object.contains(name.as_string())) {
          return invalid(std::string(name.as_string()) + " is required; inspect tarn schema for this operation");
        }
      }
    }
    const json::Value* properties = schema.find("properties");
    const json::Value* additional = schema.find("additionalProperties");
    // Only a literal false closes the object; an object-valued additionalProperties leaves unknown
    // fields allowed and unchecked.
    bool closed = additional != nullptr && additional->is_bool() && !additional->as_bool();
    for (const json::Member& member : object) {
      const json::Value* property = properties != nullptr ? properties->find(member.key()) : nullptr;
      if (property != nullptr && property->is_object()) {
        // Nested fields are named by their own key alone.
        TRY(validate_input(member.value, property->as_object(), member.key()));
      } else if (closed) {
        return invalid("unknown input field " + std::string(member.key()));
      }
    }
  }
  return {};
}

// Only lists made wholly of texts are enforced.
Error check_enum(const json::Value& value, const json::Object& schema, std::string_view path) {
  const json::Value* allowed = schema.find("enum");
  if (allowed == nullptr || !allowed->is_array()) return {};
  for (const json::Value& option : allowed->as_array()) {
    // A single non-string option turns the whole enum check off.
    if (!option.is_string()) return {};
  }
  if (value.is_string()) {
    for (const json::Value& option : allowed->as_array()) {
      if (option.as_string() == value.as_string()) return {};
    }
  }
  // For example, options "a" and "b" give "<path> must be [a b]".
  std::string list = "[";
  for (const json::Value& option : allowed->as_array()) {
    if (list.size() > 1) list += ' ';
    list += option.as_string();
  }
  list += ']';
  return must_be(path, list);
}

}  // namespace

Error validate_input(const json::Value& value, const json::Object& schema, std::string_view path) {
  // Null is accepted before the type and enum checks, even where a type is declared.
  if (value.is_null()) return {};
  TRY(check_type(value, schema, path));
  return check_enum(value, schema, path);
}

}  // namespace tarn::runner
