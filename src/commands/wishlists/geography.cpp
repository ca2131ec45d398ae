/*
 * Declares `wishlists geography`, which reuses the history command's option table and scope
 * resolution. It queries the geography endpoint with only the ranged query, so the history-only
 * options are accepted but have no effect on the request.
 */
#include "commands/wishlists/wishlists.h"

#include "util/try.h"

namespace tarn::commands {

namespace {

// The history's options; --granularity and --group-by are taken and not
// sent, so an agent is not offered them.
cli::OptionTable<WishlistsOptions> geography_table() {
  // Copying the shared table and flagging only two entries keeps every other option identical to
  // the history command's.
  cli::OptionTable<WishlistsOptions> table = wishlists_table();
  for (cli::OptionBinding<WishlistsOptions>& option : table) {
    if (option.spec.name == "granularity" || option.spec.name == "group-by") {
      option.spec.command_line_only = true;
      option.spec.checked_by_command = true;
    }
  }
  return table;
}

cli::CommandResult run_wishlists_geography(cli::App& app, const ContextPtr& ctx, const WishlistsOptions& options) {
  // A failure to resolve the project or range returns before any request is made.
  TRY_ASSIGN(auto scope, resolve_scope(app, options.project, &options.range));
  // Unlike history, no granularity or group_by parameter is appended to the ranged query.
  return get_envelope(app, ctx, "wishlists geography", scope, "/api/wishlists/geography", ranged_query(scope));
}

}  // namespace

const cli::CommandDeclaration<WishlistsOptions>& wishlists_geography_command() {
  static const cli::CommandDeclaration<WishlistsOptions> command{"wishlists geography", geography_table(), nullptr,
                                                                 run_wishlists_geography,
      cli::CommandFacts{.help = {{cli::HelpSection::Data, 13, R"(wishlists geography [--project slug] [--days 7 | --from YYYY-MM-DD --to YYYY-MM-DD])"}},
       .labelled = true,
       .tool = cli::ToolFacts{.name = "wishlists_geography",
                         .title = "Wishlist geography",
                         .description = "Steam wishlists by country.",
                         .toolset = "data",
                         .position = 5,
                         .output_schema = [] { return cli::data_envelope_schema(); },
                         .caps = cli::RowCaps{{"data.countries"}, 50, 300}}}};
  return command;
}

}  // namespace tarn::commands
