// `tarn wishlists history|geography|summary`: the Steam wishlist reads.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "commands/shared/data_scope.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::commands {

struct WishlistsOptions {
  std::string project;
  RangeFlags range;
  std::string group_by;
};

// history and geography share their options.
cli::OptionTable<WishlistsOptions> wishlists_table();

const cli::CommandDeclaration<WishlistsOptions>& wishlists_history_command();
const cli::CommandDeclaration<WishlistsOptions>& wishlists_geography_command();

// "wishlists" with no word, or one that names none of its commands (the
// summary has a row of its own, wishlists/summary.h).
Error wishlists_other(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

}  // namespace tarn::commands
