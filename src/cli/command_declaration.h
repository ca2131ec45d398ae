// A built-in command declared once: its options (cli/option_declaration.h),
// how its words become its options record, and its run, which returns what
// it produced as a value. The command line parses words and writes the
// output; the agent server decodes tool arguments into the same record and
// calls the same run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/app.h"
#include "cli/command_output.h"
#include "cli/flags.h"
#include "cli/option_declaration.h"
#include "util/context.h"
#include "util/error.h"
#include "util/strings.h"

namespace tarn::cli {

template <class Options>
struct CommandDeclaration {
  std::string_view phrase;  // "wishlists history": the words that name it, and its flag set's name
  OptionTable<Options> options;
  // The words after the phrase into the record, the parser's messages to
  // app.err; commands with positional words or their own checks give
  // their own, the rest use parse_options.
  Result<Options> (*parse)(App& app, const std::vector<std::string>& words) = nullptr;
  CommandResult (*run)(App& app, const ContextPtr& ctx, const Options& options) = nullptr;
};

// Every option of `table`, parsed from `words` under the flag set
// `phrase`. Parsing stops at the first word that is not an option; the
// words from there go to `rest` when given, and are refused ("unexpected
// arguments: ...") otherwise, since a stray word would hide every option
// after it.
template <class Options>
Result<Options> parse_options(const OptionTable<Options>& table, std::string_view phrase,
                              const std::vector<std::string>& words, Writer& err,
                              std::vector<std::string>* rest = nullptr) {
  Options options;
  FlagSet flags{std::string(phrase)};
  declare_options(flags, table, options);
  if (auto e = flags.parse(words, err)) return e;
  if (rest != nullptr) {
    *rest = flags.args();
  } else if (!flags.args().empty()) {
    return Error::plain("unexpected arguments: " + join(flags.args(), " "));
  }
  return options;
}

// The command line's run of a declared command: parse `words` (those after
// its phrase), run, write.
template <class Options>
Error run_declared(App& app, const ContextPtr& ctx, const CommandDeclaration<Options>& command,
                   const std::vector<std::string>& words) {
  auto options = command.parse(app, words);
  if (!options) return options.error();
  auto output = command.run(app, ctx, *options);
  if (!output) return output.error();
  return write_output(app.out, *output);
}

template <class Options>
CommandDescription describe(const CommandDeclaration<Options>& command) {
  return {command.phrase, option_specs(command.options)};
}

}  // namespace tarn::cli
