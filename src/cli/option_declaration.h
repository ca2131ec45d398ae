// The options of a built-in command, declared once. Each entry names an
// option with its type, default, help text and allowed values or range,
// and binds it to a field of the command's options record. The command
// line's parser and usage text (through a FlagSet), the agent server's
// tool schema and the decoding of tool arguments all read the same table,
// so an option appears in every front end or in none.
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

enum class OptionType { Text, Integer, Switch, Duration };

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

  // The tool argument's name: the option's with "_" for "-".
  std::string argument_name() const;
};

// One declared option and the field of `Options` it fills.
template <class Options>
struct OptionBinding {
  using Field = std::variant<std::string& (*)(Options&), long long& (*)(Options&), bool& (*)(Options&),
                             Duration& (*)(Options&)>;
  OptionSpec spec;
  Field field;
};

template <class Options>
using OptionTable = std::vector<OptionBinding<Options>>;

// The typed default of `spec`, as the FlagSet takes it.
long long integer_default(const OptionSpec& spec);
bool switch_default(const OptionSpec& spec);
Duration duration_default(const OptionSpec& spec);

// Registers every option of `table` on `flags`, bound to `options`, in table
// order (the order the usage text lists them).
template <class Options>
void declare_options(FlagSet& flags, const OptionTable<Options>& table, Options& options) {
  for (const OptionBinding<Options>& option : table) {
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
    }
  }
}

// The specs of a table, for the front ends that only describe options.
template <class Options>
std::vector<OptionSpec> option_specs(const OptionTable<Options>& table) {
  std::vector<OptionSpec> specs;
  for (const OptionBinding<Options>& option : table) specs.push_back(option.spec);
  return specs;
}

// The JSON Schema of tool arguments for `specs`: one property per option
// (type, description, enum, minimum, maximum, default), `required` the
// named ones, nothing else allowed.
json::Value arguments_schema(const std::vector<OptionSpec>& specs, const std::vector<std::string>& required = {});

}  // namespace tarn::cli
