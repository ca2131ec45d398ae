// The shape of the table of built-in commands. The table itself (with the
// handlers) sits at the top of the program; commands that describe the
// command surface (the listing, schemas, completion) read it through the App.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "cli/command_facts.h"
#include "cli/option_declaration.h"
#include "json/value.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::cli {

struct App;

// Every handler: the run's App, its cancellation and the words the row
// hands over (see Claim).
using CommandHandler = Error (*)(App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

// How a row claims a command line; dispatch asks the rows in table order
// and the first claim wins.
enum class Claim {
  Leading,                // the line begins with `words`; the handler gets the words after them
  LeadingOrNothing,       // the same, or the line is empty
  LeadingWithSubcommand,  // the same, when nothing follows or the next word is one of `subcommands`
  TrailingHelp,           // two or more words ending in "--help" or "-h"; the handler gets the words before it
  CatalogPrefix,          // leading words name a catalog operation; the handler gets every word
};

struct BuiltinCommand {
  using Listing = cli::Listing;
  using HelpLine = cli::HelpLine;

  Claim claim = Claim::Leading;
  std::string_view words;  // the leading words, blank-separated (one word may have spellings: "version|--version")
  std::vector<std::string_view> subcommands;  // for LeadingWithSubcommand
  // The commands this row claims for, each named by its phrase: the row's
  // words, then (for a group) one word of its own that must come next.
  // They carry their listings, help lines, labels and tools.
  std::vector<Command> commands;
  // A group's command to run when nothing follows the row's words.
  std::string_view when_alone;
  // What runs when none of `commands` is named (a group's usage, or the
  // whole work of a row without commands); it gets the words after the
  // row's words.
  CommandHandler handler = nullptr;
  // The handler chooses among `commands` itself (they only describe it).
  bool handler_dispatches = false;
  // Help lines of a row without commands (the catalog's).
  std::vector<HelpLine> help;
};

using CommandTable = std::span<const BuiltinCommand>;

// The listed entries of every command, in listing order.
std::vector<const Listing*> listed_commands(CommandTable table);

// Every command of every row, in table order.
std::vector<const Command*> all_commands(CommandTable table);

// The help lines of a row: its own and its commands'.
std::vector<const HelpLine*> help_lines(const BuiltinCommand& row);

}  // namespace tarn::cli
