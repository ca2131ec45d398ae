// `tarn commands`: the built-in commands and the catalog operations in one
// listing, narrowed by identifier prefix and effect.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/app.h"
#include "util/error.h"

namespace tarn::commands {

struct ListingOptions {
  bool full = false;                  // catalog operations as full records
  std::string prefix;                 // dotted; empty matches everything
  std::optional<std::string> effect;  // exact effect, when given
};

// Reads the words after `commands`. "list" and "--json" change nothing;
// options take their value as the next word, never after "=".
Result<ListingOptions> parse_listing_options(const std::vector<std::string>& words);

// The listing document as written (indented, keys of the listing and of
// summaries sorted, records in field order, final newline): built-in rows
// as full records in table order, then catalog operations in id order.
std::string command_listing(const ListingOptions& options, cli::CommandTable commands);

// Parse, then write the listing.
Error run_commands(cli::App& app, const ContextPtr&, const std::vector<std::string>& words);

}  // namespace tarn::commands
