// The options of a built-in command, declared once. Each entry names an
// option with its type, default, help text and allowed values or range,
// and binds it to a field of the command's options record. The command
// line's parser and usage text (through a FlagSet), the agent server's
// tool schema and its decoding of tool arguments, completion and the
// manual all read the same table, so an option appears in every front end
// or in none.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/flags.h"
#include "json/value.h"
#include "util/duration.h"
#include "util/error.h"

namespace tarn::cli {

// Text, Integer, Switch and Duration take one value; TextList collects
// every occurrence of a repeatable option.
enum class OptionType { Text, Integer, Switch, Duration, TextList };

// What every front end knows of one option.
struct OptionSpec {
  std::string_view name;  // after "--"; a tool argument spells each "-" as "_"
  OptionType type = OptionType::Text;
  std::string_view help;
  // The value before parsing, as the option would be written: a number for
  // an integer, "true" or "false" for a switch, "2m" for a duration.
  std::string_view default_text;
  std::vector<std::string_view> choices;  // the allowed values, when the set is fixed
  std::optional<long long> minimum;       // integers only
  std::optional<long long> maximum;
  // A word of the command line rather than an option ("jobs get <id>");
  // each command reads its positional words itself, in its own order.
  bool positional = false;
  bool required = false;  // a tool call must give it
  // The command line's parser leaves the value to the command, which checks
  // it in its own order (or passes it to the service as given); a tool's
  // schema still holds the choices and range.
  bool checked_by_command = false;
  // Taken by the command line only, never a tool argument: it names a
  // local file, or changes only how the text is written for a terminal.
  bool command_line_only = false;
  // The description a tool's schema gives, when `help` speaks command-line
  // syntax that a model calling tools cannot use; empty: `help`.
  std::string_view tool_help;

  // The tool argument's name: the option's with "_" for "-".
  std::string argument_name() const;
  // What a person reads after the help text: "integer; 1 to 180; default 7".
  std::string facts() const;
};

// One declared option and the field of `Options` it fills; the field's
// type follows the option's type.
template <class Options>
struct OptionBinding {
  using Field = std::variant<std::string& (*)(Options&), long long& (*)(Options&), bool& (*)(Options&),
                             Duration& (*)(Options&), std::vector<std::string>& (*)(Options&)>;
  OptionSpec spec;
  Field field;
};

template <class Options>
using OptionTable = std::vector<OptionBinding<Options>>;

// `spec`, its value left to the command: checked in the command's own
// order, or passed to the service as given.
inline OptionSpec left_to_command(OptionSpec spec) {
  spec.checked_by_command = true;
  return spec;
}

// The typed default of `spec`, as the FlagSet takes it.
long long integer_default(const OptionSpec& spec);
bool switch_default(const OptionSpec& spec);
Duration duration_default(const OptionSpec& spec);

// Registers every option of `table` on `flags`, bound to `options`, in table
// order (the order the usage text lists them). Positional words are not
// options and are left to the command.
template <class Options>
void declare_options(FlagSet& flags, const OptionTable<Options>& table, Options& options) {
  for (const OptionBinding<Options>& option : table) {
    if (option.spec.positional) continue;
    const std::string name(option.spec.name);
    const std::string help(option.spec.help);
    if (auto text = std::get_if<std::string& (*)(Options&)>(&option.field)) {
      flags.add_string(name, &(*text)(options), std::string(option.spec.default_text), help);
    } else if (auto integer = std::get_if<long long& (*)(Options&)>(&option.field)) {
      flags.add_int(name, &(*integer)(options), integer_default(option.spec), help);
    } else if (auto flag = std::get_if<bool& (*)(Options&)>(&option.field)) {
      flags.add_bool(name, &(*flag)(options), switch_default(option.spec), help);
    } else if (auto duration = std::get_if<Duration& (*)(Options&)>(&option.field)) {
      flags.add_duration(name, &(*duration)(options), duration_default(option.spec), help);
    } else if (auto list = std::get_if<std::vector<std::string>& (*)(Options&)>(&option.field)) {
      flags.add_strings(name, &(*list)(options), help);
    }
  }
}

// Sets every field of `table` in `options` to its declared default, as a
// parse of no words would.
template <class Options>
void apply_defaults(const OptionTable<Options>& table, Options& options) {
  for (const OptionBinding<Options>& option : table) {
    if (auto text = std::get_if<std::string& (*)(Options&)>(&option.field)) {
      (*text)(options) = std::string(option.spec.default_text);
    } else if (auto integer = std::get_if<long long& (*)(Options&)>(&option.field)) {
      (*integer)(options) = integer_default(option.spec);
    } else if (auto flag = std::get_if<bool& (*)(Options&)>(&option.field)) {
      (*flag)(options) = switch_default(option.spec);
    } else if (auto duration = std::get_if<Duration& (*)(Options&)>(&option.field)) {
      (*duration)(options) = duration_default(option.spec);
    } else if (auto list = std::get_if<std::vector<std::string>& (*)(Options&)>(&option.field)) {
      (*list)(options).clear();
    }
  }
}

// One tool argument read as the option `spec` takes it; the message when
// its JSON type does not fit. Integers must be whole numbers, durations
// texts like "2m", lists arrays of texts.
std::optional<std::string> decode_text(const OptionSpec& spec, const json::Value& value, std::string& field);
std::optional<std::string> decode_integer(const OptionSpec& spec, const json::Value& value, long long& field);
std::optional<std::string> decode_switch(const OptionSpec& spec, const json::Value& value, bool& field);
std::optional<std::string> decode_duration(const OptionSpec& spec, const json::Value& value, Duration& field);
std::optional<std::string> decode_text_list(const OptionSpec& spec, const json::Value& value,
                                            std::vector<std::string>& field);

// Fills `options` from tool arguments: the declared defaults, then each
// given argument by its declared name. An argument the table does not
// declare, or one of the wrong type, is refused with a message naming it.
// Values are checked further by the command's own run, as on the command
// line.
template <class Options>
std::optional<std::string> decode_arguments(const OptionTable<Options>& table, const json::Object& arguments,
                                            Options& options) {
  apply_defaults(table, options);
  for (const json::Member& member : arguments) {
    const OptionBinding<Options>* binding = nullptr;
    for (const OptionBinding<Options>& option : table) {
      if (!option.spec.command_line_only && option.spec.argument_name() == member.key()) binding = &option;
    }
    if (binding == nullptr) return "unknown argument \"" + std::string(member.key()) + "\"";
    const OptionSpec& spec = binding->spec;
    std::optional<std::string> problem;
    if (auto text = std::get_if<std::string& (*)(Options&)>(&binding->field)) {
      problem = decode_text(spec, member.value, (*text)(options));
    } else if (auto integer = std::get_if<long long& (*)(Options&)>(&binding->field)) {
      problem = decode_integer(spec, member.value, (*integer)(options));
    } else if (auto flag = std::get_if<bool& (*)(Options&)>(&binding->field)) {
      problem = decode_switch(spec, member.value, (*flag)(options));
    } else if (auto duration = std::get_if<Duration& (*)(Options&)>(&binding->field)) {
      problem = decode_duration(spec, member.value, (*duration)(options));
    } else if (auto list = std::get_if<std::vector<std::string>& (*)(Options&)>(&binding->field)) {
      problem = decode_text_list(spec, member.value, (*list)(options));
    }
    if (problem) return problem;
  }
  for (const OptionBinding<Options>& option : table) {
    if (option.spec.required && arguments.find(option.spec.argument_name()) == nullptr) {
      return "argument \"" + option.spec.argument_name() + "\" is required";
    }
  }
  return std::nullopt;
}

// Why the value a person gave for `spec` on the command line is not one it
// declares (a choice, the range), in the command line's words: "--limit must
// be between 1 and 200". None when it fits, or when the command checks it.
std::optional<std::string> declared_value_problem(const OptionSpec& spec, const std::string& value);

// The same check of every option the flag set was given.
template <class Options>
Error check_declared_values(const OptionTable<Options>& table, const FlagSet& flags, Options& options) {
  for (const OptionBinding<Options>& option : table) {
    const std::string name(option.spec.name);
    if (option.spec.positional || option.spec.checked_by_command || !flags.was_set(name)) continue;
    std::string value;
    if (auto text = std::get_if<std::string& (*)(Options&)>(&option.field)) {
      value = (*text)(options);
    } else if (auto integer = std::get_if<long long& (*)(Options&)>(&option.field)) {
      value = std::to_string((*integer)(options));
    } else {
      continue;
    }
    if (auto problem = declared_value_problem(option.spec, value)) return Error::plain(*problem);
  }
  return {};
}

// The specs of a table, for the front ends that only describe options.
template <class Options>
std::vector<OptionSpec> option_specs(const OptionTable<Options>& table) {
  std::vector<OptionSpec> specs;
  for (const OptionBinding<Options>& option : table) specs.push_back(option.spec);
  return specs;
}

// The JSON Schema of tool arguments for `specs`: one property per option
// the tools take (type, description, enum, minimum, maximum, default),
// `required` the required ones, nothing else allowed.
json::Value arguments_schema(const std::vector<OptionSpec>& specs);

// What the front ends that only describe commands (completion, the manual,
// help) know of one: the words that name it and its options.
struct CommandDescription {
  std::string_view phrase;
  std::vector<OptionSpec> options;
};

}  // namespace tarn::cli
