/*
 * Builds a tool's listing record and checks call arguments against the small JSON Schema subset
 * the tools declare. check_arguments passes each given argument to check_value with its property
 * schema, stops at the first problem and returns it as a message. Required names are checked only
 * after every given argument has passed. The helpers at the end turn checked values into
 * command-line text, or read typed values with lenient defaults.
 */
#include "mcp/tool.h"

#include <cmath>

#include "json/encode.h"
#include "mcp/apps.h"
#include "util/quote.h"

namespace tarn::mcp {

json::Value Tool::to_json(bool renders_views) const {
  json::Object record = json::Object::record({{"name", name}, {"title", title}, {"description", description},
                                              {"inputSchema", input_schema}});
  if (!output_schema.is_null()) record.set("outputSchema", output_schema);
  if (!annotations.is_null()) record.set("annotations", annotations);
  if (!icons.is_null()) record.set("icons", icons);
  // Both conditions must hold: a host that renders no views, or a tool without a view, gets no
  // _meta.
  if (renders_views && !view_uri.empty()) record.set("_meta", view_meta(view_uri));
  return record;
}

namespace {

// Accepts whole finite numbers: 3 and 3.0 pass, while 3.5, NaN and infinity do not.
bool is_integer(const json::Value& v) {
  return v.is_number() && std::isfinite(v.as_number()) && std::floor(v.as_number()) == v.as_number();
}

std::optional<std::string> check_value(const std::string& name, const json::Value& schema, const json::Value& value) {
  std::string_view type = schema.find("type") != nullptr ? schema.find("type")->string_or() : "";
  // A type outside these five, or a schema with no type, matches no value, so the argument is
  // rejected.
  bool fits = (type == "string" && value.is_string()) || (type == "integer" && is_integer(value)) ||
              (type == "boolean" && value.is_bool()) || (type == "object" && value.is_object()) ||
              (type == "array" && value.is_array());
  if (!fits) return "argument " + quote(name) + " must be of type " + std::string(type);
  // Every item of a list must be text; an empty list passes.
  if (type == "array") {
    for (const json::Value& item : value.as_array()) {
      if (!item.is_string()) return "argument " + quote(name) + " must be a list of texts";
    }
  }
  if (const json::Value* choices = schema.find("enum"); choices != nullptr && choices->is_array()) {
    bool found = false;
    // Any equal entry is enough; with choices [1,2], the value 3 is rejected and the message lists
    // the choices.
    for (const json::Value& choice : choices->as_array()) found = found || choice == value;
    if (!found) return "argument " + quote(name) + " must be one of " + json::compact(*choices);
  }
  if (const json::Value* min = schema.find("minimum"); min != nullptr && value.as_number() < min->as_number()) {
    return "argument " + quote(name) + " must be at least " + json::compact(*min);
  }
  if (const json::Value* max = schema.find("maximum"); max != nullptr && value.as_number() > max->as_number()) {
    return "argument " + quote(name) + " must be at most " + json::compact(*max);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> check_arguments(const json::Value& schema, const json::Object& arguments) {
  const json::Value* properties = schema.find("properties");
  for (const json::Member& member : arguments) {
    // Without a properties object every argument counts as unknown, so only an empty argument
    // object can pass.
    const json::Value* property = properties != nullptr ? properties->find(member.key()) : nullptr;
    if (property == nullptr) return "unknown argument " + quote(member.key());
    if (auto problem = check_value(std::string(member.key()), *property, member.value)) return problem;
  }
  // Required names are checked last, so a wrong type is reported before a missing argument.
  if (const json::Value* required = schema.find("required"); required != nullptr && required->is_array()) {
    for (const json::Value& name : required->as_array()) {
      if (!arguments.contains(name.as_string())) return "missing argument " + quote(name.as_string());
    }
  }
  return std::nullopt;
}

std::string argument_text(const json::Value& value) {
  // Text passes as is, without JSON quotes; every other value is sent as its JSON encoding.
  if (value.is_string()) return std::string(value.as_string());
  return json::encode(value);
}

std::string string_argument(const json::Object& arguments, std::string_view name) {
  const json::Value* v = arguments.find(name);
  return v != nullptr && v->is_string() ? std::string(v->as_string()) : std::string();
}

bool bool_argument(const json::Object& arguments, std::string_view name) {
  const json::Value* v = arguments.find(name);
  // Only a real boolean true counts; the text "true" reads as false.
  return v != nullptr && v->is_bool() && v->as_bool();
}

}  // namespace tarn::mcp
