// `tarn commands`: the built-in commands and the catalog operations in one
// listing, narrowed by identifier prefix and effect.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/command_output.h"
#include "cli/command_declaration.h"
#include "util/error.h"

namespace tarn::commands {

struct ListingOptions {
  bool full = false;   // catalog operations as full records
  std::string prefix;  // dotted or command words; empty matches everything
  std::string effect;  // exact effect, when given (or when not empty)
  // Whether --effect was given on the command line, where an empty effect
  // matches nothing; a tool's empty effect matches everything.
  bool effect_given = false;
  bool json_output = false;  // the only output there is; taken for compatibility
};

const cli::CommandDeclaration<ListingOptions>& commands_command();

// Reads the words after `commands`. "list" and "--json" change nothing;
// options take their value as the next word, never after "=".
Result<ListingOptions> parse_listing_options(const std::vector<std::string>& words);

// The listing document as written (indented, keys of the listing and of
// summaries sorted, records in field order, final newline): built-in rows
// as full records in table order, then catalog operations in id order.
std::string command_listing(const ListingOptions& options, cli::CommandTable commands);
// The same as the command writes it: the catalog's summaries, when all are
// listed, stay the program's read-only text (CommandOutput::static_text).
cli::CommandOutput command_listing_output(const ListingOptions& options, cli::CommandTable commands);

}  // namespace tarn::commands
