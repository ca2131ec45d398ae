/*
 * Implements the non-template parts of option declaration: an OptionSpec's argument name and facts
 * line, the check of a command-line value against the declared choices and range, typed defaults
 * parsed from default_text, decoders from JSON tool arguments into fields, and the JSON Schema
 * built from a list of specs. The typed defaults feed both FlagSet registration and the schema's
 * "default", so the two agree. Checkers and decoders return a message on failure; an empty
 * optional means the value fits or the field has been written.
 */
#include "cli/option_declaration.h"

#include <algorithm>
#include <charconv>

namespace tarn::cli {

// "dry-run" becomes "dry_run"; decode_arguments matches tool keys against this form.
std::string OptionSpec::argument_name() const {
  std::string argument(name);
  for (char& c : argument) {
    if (c == '-') c = '_';
  }
  return argument;
}

// Parts are joined with "; " in a fixed order: type, choices, range, default, required. For
// example, an Integer with bounds 1 and 180 and default "7" gives "integer; 1 to 180; default 7".
// The range appears only when both bounds are set, and the default is left out for positional
// words.
std::string OptionSpec::facts() const {
  std::string text;
  switch (type) {
    case OptionType::Integer: text = "integer"; break;
    case OptionType::Switch: text = "switch"; break;
    case OptionType::Duration: text = "duration"; break;
    case OptionType::TextList: text = "text, repeatable"; break;
    case OptionType::Text: text = "text"; break;
  }
  if (!choices.empty()) {
    text += "; one of";
    for (std::size_t i = 0; i < choices.size(); ++i) text += (i == 0 ? " " : ", ") + std::string(choices[i]);
  }
  if (minimum && maximum) text += "; " + std::to_string(*minimum) + " to " + std::to_string(*maximum);
  if (!default_text.empty() && !positional) text += "; default " + std::string(default_text);
  if (required) text += "; required";
  return text;
}

std::optional<std::string> declared_value_problem(const OptionSpec& spec, const std::string& value) {
  if (spec.checked_by_command) return std::nullopt;
  const std::string flag = "--" + std::string(spec.name);
  // Choices are checked first, so a value outside them is reported by its choices even when a
  // range is also declared.
  if (!spec.choices.empty() && std::find(spec.choices.begin(), spec.choices.end(), value) == spec.choices.end()) {
    std::string listed;
    for (std::string_view choice : spec.choices) listed += (listed.empty() ? "" : ", ") + std::string(choice);
    return flag + " must be one of " + listed;
  }
  // Only integers with at least one bound go on to the range check; for integers,
  // check_declared_values passes the parsed number turned back into text.
  if (spec.type != OptionType::Integer || (!spec.minimum && !spec.maximum)) return std::nullopt;
  long long number = 0;
  std::from_chars(value.data(), value.data() + value.size(), number);
  if ((spec.minimum && number < *spec.minimum) || (spec.maximum && number > *spec.maximum)) {
    // The wording depends on which bounds exist: with bounds 1 and 200, a value of 0 gives
    // "--limit must be between 1 and 200".
    if (spec.minimum && spec.maximum) {
      return flag + " must be between " + std::to_string(*spec.minimum) + " and " + std::to_string(*spec.maximum);
    }
    if (spec.minimum) return flag + " must be at least " + std::to_string(*spec.minimum);
    return flag + " must be at most " + std::to_string(*spec.maximum);
  }
  return std::nullopt;
}

// A default_text of "7" gives 7; an empty text leaves 0.
long long integer_default(const OptionSpec& spec) {
  long long value = 0;
  std::from_chars(spec.default_text.data(), spec.default_text.data() + spec.default_text.size(), value);
  return value;
}

// Only the exact text "true" counts; an empty text, "True" or anything else gives false.
bool switch_default(const OptionSpec& spec) { return spec.default_text == "true"; }

// An empty or unparsable default gives zero.
Duration duration_default(const OptionSpec& spec) {
  if (spec.default_text.empty()) return Duration::zero();
  auto parsed = parse_duration(spec.default_text);
  return parsed ? *parsed : Duration::zero();
}

namespace {

// Text and Duration both fall through to "string", since a duration is passed as text such as
// "2m".
const char* schema_type(OptionType type) {
  switch (type) {
    case OptionType::Integer:
      return "integer";
    case OptionType::Switch:
      return "boolean";
    case OptionType::TextList:
      return "array";
    case OptionType::Text:
    case OptionType::Duration:
      break;
  }
  return "string";
}

// The message uses the underscore form, for example: argument "dry_run" must be a boolean.
std::string wrong_type(const OptionSpec& spec, std::string_view expected) {
  return "argument \"" + spec.argument_name() + "\" must be " + std::string(expected);
}

}  // namespace

std::optional<std::string> decode_text(const OptionSpec& spec, const json::Value& value, std::string& field) {
  if (!value.is_string()) return wrong_type(spec, "a string");
  field = std::string(value.as_string());
  return std::nullopt;
}

std::optional<std::string> decode_integer(const OptionSpec& spec, const json::Value& value, long long& field) {
  // Whole numbers only, and within what an option's text could carry.
  if (!value.is_number()) return wrong_type(spec, "an integer");
  double number = value.as_number();
  // The double must survive a round trip through long long unchanged, which refuses fractions such
  // as 2.5 and NaN. The bound of ±9e15 stays under 2^53, where doubles still hold every whole
  // number, and well inside what the cast can take.
  if (number != static_cast<double>(static_cast<long long>(number)) || number < -9.0e15 || number > 9.0e15) {
    return wrong_type(spec, "an integer");
  }
  field = static_cast<long long>(number);
  return std::nullopt;
}

std::optional<std::string> decode_switch(const OptionSpec& spec, const json::Value& value, bool& field) {
  if (!value.is_bool()) return wrong_type(spec, "a boolean");
  field = value.as_bool();
  return std::nullopt;
}

std::optional<std::string> decode_duration(const OptionSpec& spec, const json::Value& value, Duration& field) {
  if (!value.is_string()) return wrong_type(spec, "a duration such as \"2m\" or \"30s\"");
  auto parsed = parse_duration(value.as_string());
  if (!parsed) return wrong_type(spec, "a duration such as \"2m\" or \"30s\"");
  field = *parsed;
  return std::nullopt;
}

std::optional<std::string> decode_text_list(const OptionSpec& spec, const json::Value& value,
                                            std::vector<std::string>& field) {
  if (!value.is_array()) return wrong_type(spec, "an array of strings");
  // Clearing first makes the array replace the default instead of adding to it; on a non-string
  // item, the items read before it stay in the field.
  field.clear();
  for (const json::Value& item : value.as_array()) {
    if (!item.is_string()) return wrong_type(spec, "an array of strings");
    field.emplace_back(item.as_string());
  }
  return std::nullopt;
}

namespace {

// Whether `help` says no more than the choices do ("day, week, or month",
// "overview|analytics"): the enum then tells it alone, and every byte of a
// tool listing is read by the model on every turn.
bool only_lists_choices(const OptionSpec& spec) {
  // Each choice must occur in the help, and its first occurrence is replaced with a space. Then
  // every "or", "," and "|" is blanked. With "day, week, or month" and those three choices, only
  // spaces remain, so the result is true; any other word or punctuation left over makes it false.
  if (spec.choices.empty()) return false;
  std::string rest(spec.help);
  for (std::string_view choice : spec.choices) {
    std::size_t at = rest.find(choice);
    if (at == std::string::npos) return false;
    rest.replace(at, choice.size(), " ");
  }
  for (std::string_view filler : {"or", ",", "|"}) {
    for (std::size_t at; (at = rest.find(filler)) != std::string::npos;) rest.replace(at, filler.size(), " ");
  }
  return rest.find_first_not_of(' ') == std::string::npos;
}

}  // namespace

// Command-line-only options are skipped, matching decode_arguments, which ignores them. The
// description is tool_help if set, otherwise help unless help only repeats the enum. Bounds and
// integer defaults become JSON numbers (doubles), and a TextList never gets a default.
json::Value arguments_schema(const std::vector<OptionSpec>& specs) {
  json::Object properties;
  json::Array required;
  for (const OptionSpec& spec : specs) {
    if (spec.command_line_only) continue;
    if (spec.required) required.push_back(json::Value(spec.argument_name()));
    json::Object property = json::Object::record({{"type", schema_type(spec.type)}});
    if (!spec.tool_help.empty()) {
      property.set("description", spec.tool_help);
    } else if (!only_lists_choices(spec)) {
      property.set("description", spec.help);
    }
    if (spec.type == OptionType::TextList) property.set("items", json::Object{{"type", "string"}});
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
        case OptionType::TextList:
          break;
      }
    }
    properties.set(spec.argument_name(), std::move(property));
  }
  // "required" is added only when some option requires it, and additionalProperties is false
  // because decode_arguments refuses any undeclared key.
  json::Object schema = json::Object::record({{"type", "object"}, {"properties", std::move(properties)}});
  if (!required.empty()) schema.set("required", std::move(required));
  schema.set("additionalProperties", false);
  return schema;
}

}  // namespace tarn::cli
