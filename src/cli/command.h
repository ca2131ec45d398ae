// A declared command whatever its options record: what dispatch, the
// help, the listings and the agent server hold (cli/command_declaration.h
// declares one). A Command refers to its declaration's accessor, so the
// table of built-in commands costs nothing to make: a declaration is built
// when something first asks for it (dispatch only for the row it runs).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_facts.h"
#include "cli/command_output.h"
#include "cli/option_declaration.h"
#include "json/value.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::cli {

struct App;
template <class Options>
struct CommandDeclaration;

class Command {
 public:
  // The run of a tool call, its arguments decoded into the record.
  using BoundRun = std::function<CommandResult(App& app, const ContextPtr& ctx)>;

  // What a command does, one set per declaration accessor.
  struct Operations {
    std::string_view (*phrase)();
    std::vector<OptionSpec> (*options)();
    const CommandFacts& (*facts)();
    bool (*runs)();  // false: only described (its row's handler runs it)
    Error (*run_words)(App& app, const ContextPtr& ctx, const std::vector<std::string>& words);
    BoundRun (*bind)(const json::Object& arguments, std::string* problem);
  };

  explicit constexpr Command(const Operations* operations) : operations_(operations) {}

  std::string_view phrase() const { return operations_->phrase(); }
  std::vector<OptionSpec> options() const { return operations_->options(); }
  const CommandFacts& facts() const { return operations_->facts(); }
  bool runs() const { return operations_->runs(); }

  // The command line: the words after the phrase.
  Error run_words(App& app, const ContextPtr& ctx, const std::vector<std::string>& words) const {
    return operations_->run_words(app, ctx, words);
  }
  // A tool call: the run with its arguments decoded, or nullptr and why not.
  BoundRun bind(const json::Object& arguments, std::string* problem) const {
    return operations_->bind(arguments, problem);
  }

 private:
  const Operations* operations_;
};

}  // namespace tarn::cli
