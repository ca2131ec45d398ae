#include "cli/option_declaration.h"

#include <charconv>

namespace tarn::cli {

std::string OptionSpec::argument_name() const {
  std::string argument(name);
  for (char& c : argument) {
    if (c == '-') c = '_';
  }
  return argument;
}

long long integer_default(const OptionSpec& spec) {
  long long value = 0;
  std::from_chars(spec.default_text.data(), spec.default_text.data() + spec.default_text.size(), value);
  return value;
}

bool switch_default(const OptionSpec& spec) { return spec.default_text == "true"; }

Duration duration_default(const OptionSpec& spec) {
  if (spec.default_text.empty()) return Duration::zero();
  auto parsed = parse_duration(spec.default_text);
  return parsed ? *parsed : Duration::zero();
}

namespace {

const char* schema_type(OptionType type) {
  switch (type) {
    case OptionType::Integer:
      return "integer";
    case OptionType::Switch:
      return "boolean";
    case OptionType::Text:
    case OptionType::Duration:
      break;
  }
  return "string";
}

}  // namespace

json::Value arguments_schema(const std::vector<OptionSpec>& specs, const std::vector<std::string>& required) {
  json::Object properties;
  for (const OptionSpec& spec : specs) {
    json::Object property = json::Object::record({{"type", schema_type(spec.type)}, {"description", spec.help}});
    if (!spec.choices.empty()) {
      json::Array choices;
      for (std::string_view choice : spec.choices) choices.push_back(json::Value(choice));
      property.set("enum", std::move(choices));
    }
    if (spec.minimum) property.set("minimum", static_cast<double>(*spec.minimum));
    if (spec.maximum) property.set("maximum", static_cast<double>(*spec.maximum));
    if (!spec.default_text.empty()) {
      switch (spec.type) {
        case OptionType::Integer:
          property.set("default", static_cast<double>(integer_default(spec)));
          break;
        case OptionType::Switch:
          property.set("default", switch_default(spec));
          break;
        case OptionType::Text:
        case OptionType::Duration:
          property.set("default", spec.default_text);
          break;
      }
    }
    properties.set(spec.argument_name(), std::move(property));
  }
  json::Object schema = json::Object::record({{"type", "object"}, {"properties", std::move(properties)}});
  if (!required.empty()) schema.set("required", json::Array(required.begin(), required.end()));
  schema.set("additionalProperties", false);
  return schema;
}

}  // namespace tarn::cli
