// The shape of the table of built-in commands. The table itself (with the
// handlers) sits at the top of the program; commands that describe the
// command surface (the listing, schemas, completion) read it through the App.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// The sections of `tarn help`, in the order they are printed.
enum class HelpSection { Account, Data, Automation, Discovery };

struct BuiltinCommand {
  // One entry of `tarn commands` and `tarn schema`.
  struct Listing {
    int position = 0;  // its place in the listing, from 1
    std::string_view id;
    std::string_view command;
    std::string_view effect;  // "read", "local" or "identity"
    std::string_view usage;
    std::string_view description;

    json::Value to_json() const;
  };
  // One line of `tarn help`, written after "  tarn "; "{default_host}"
  // stands for the build's default service host.
  struct HelpLine {
    HelpSection section = HelpSection::Account;
    int position = 0;  // its place within the whole help text
    std::string_view text;
  };

  Claim claim = Claim::Leading;
  std::string_view words;  // the leading words, blank-separated (one word may have spellings: "version|--version")
  std::vector<std::string_view> subcommands;  // for LeadingWithSubcommand
  CommandHandler handler = nullptr;
  // The declarations of the commands this row runs (phrase and options),
  // for the front ends that describe commands; none for rows without
  // commands of their own (trailing help, the catalog).
  std::vector<CommandDescription> (*declared)() = nullptr;
  std::vector<Listing> listed;
  std::vector<HelpLine> help;
  // Further phrases that name this row's work in the X-Tarn-Command label
  // (read commands that are not listed): "wishlists history" is labelled
  // "wishlists.history".
  std::vector<std::string_view> labels;
};

using CommandTable = std::span<const BuiltinCommand>;

// The listed entries of every row, in listing order.
std::vector<const BuiltinCommand::Listing*> listed_commands(CommandTable table);

}  // namespace tarn::cli
