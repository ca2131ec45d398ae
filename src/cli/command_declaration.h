// A built-in command declared once: the words that name it, its options
// (cli/option_declaration.h), how its words become its options record, its
// run, which returns what it produced as a value, and what the listings,
// the help and the agent server know of it (cli/command_facts.h). The
// command table holds declarations; the command line parses words and
// writes the output, the agent server decodes tool arguments into the same
// record and calls the same run.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "cli/app.h"
#include "cli/command.h"
#include "cli/command_facts.h"
#include "cli/command_output.h"
#include "cli/flags.h"
#include "cli/option_declaration.h"
#include "util/context.h"
#include "util/error.h"
#include "util/strings.h"
#include "util/try.h"

namespace tarn::cli {

template <class Options>
struct CommandDeclaration {
  using OptionsRecord = Options;
  std::string_view phrase;  // "wishlists history": the words that name it, and its flag set's name
  OptionTable<Options> options;
  // The words after the phrase into the record, the parser's messages to
  // app.err; commands with positional words or their own checks give
  // their own, the rest (nullptr) use parse_options.
  Result<Options> (*parse)(App& app, const std::vector<std::string>& words) = nullptr;
  CommandResult (*run)(App& app, const ContextPtr& ctx, const Options& options) = nullptr;
  CommandFacts facts;
};

// Every option of `table`, parsed from `words` under the flag set
// `phrase`, each value checked against what it declares. Parsing stops at
// the first word that is not an option; the words from there go to `rest`
// when given, and are refused ("unexpected arguments: ...") otherwise,
// since a stray word would hide every option after it.
template <class Options>
Result<Options> parse_options(const OptionTable<Options>& table, std::string_view phrase,
                              const std::vector<std::string>& words, Writer& err,
                              std::vector<std::string>* rest = nullptr) {
  Options options;
  FlagSet flags{std::string(phrase)};
  declare_options(flags, table, options);
  TRY(flags.parse(words, err));
  if (rest != nullptr) {
    *rest = flags.args();
  } else if (!flags.args().empty()) {
    return Error::plain("unexpected arguments: " + join(flags.args(), " "));
  }
  TRY(check_declared_values(table, flags, options));
  return options;
}

// The words after its phrase into `command`'s record.
template <class Options>
Result<Options> parse_declared(App& app, const CommandDeclaration<Options>& command,
                               const std::vector<std::string>& words) {
  if (command.parse != nullptr) return command.parse(app, words);
  return parse_options(command.options, command.phrase, words, app.err);
}

// The command line's run of a declared command: parse `words` (those after
// its phrase), run, write.
template <class Options>
Error run_declared(App& app, const ContextPtr& ctx, const CommandDeclaration<Options>& command,
                   const std::vector<std::string>& words) {
  TRY_ASSIGN(auto options, parse_declared(app, command, words));
  TRY_ASSIGN(auto output, command.run(app, ctx, options));
  return write_output(app.out, output);
}

// The operations of the declaration `Accessor` returns (a function
// returning a `const CommandDeclaration<Options>&` to a static).
template <auto Accessor>
inline constexpr Command::Operations kOperations{
    [] { return Accessor().phrase; },
    [] { return option_specs(Accessor().options); },
    []() -> const CommandFacts& { return Accessor().facts; },
    [] { return Accessor().run != nullptr; },
    [](App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
      return run_declared(app, ctx, Accessor(), words);
    },
    [](const json::Object& arguments, std::string* problem) -> Command::BoundRun {
      using Options = typename std::remove_cvref_t<decltype(Accessor())>::OptionsRecord;
      Options options;
      if (auto wrong = decode_arguments(Accessor().options, arguments, options)) {
        *problem = *wrong;
        return nullptr;
      }
      return [options = std::move(options)](App& app, const ContextPtr& ctx) { return Accessor().run(app, ctx, options); };
    }};

// The command of a declaration accessor, for the command table.
template <auto Accessor>
constexpr Command command() {
  return Command(&kOperations<Accessor>);
}

// What the front ends that only describe commands (completion, the manual,
// help) know of one.
inline CommandDescription describe(const Command& command) { return {command.phrase(), command.options()}; }

}  // namespace tarn::cli
