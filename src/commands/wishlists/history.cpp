/*
 * Builds the wishlists option table shared with geography, which is the ranged options plus
 * --group-by. Also declares `wishlists history`, whose run resolves the scope and requests the
 * wishlist series with range, granularity and grouping as query parameters.
 */
#include "commands/wishlists/wishlists.h"

#include "util/try.h"

namespace tarn::commands {

cli::OptionTable<WishlistsOptions> wishlists_table() {
  auto t = ranged_table<WishlistsOptions>(true);
  // The spec lists the seven accepted values and defaults to source, so an omitted --group-by
  // still sends group_by=source.
  t.push_back({{"group-by", cli::OptionType::Text, "source, campaign, medium, content, term, device, or none", "source",
                {"source", "campaign", "medium", "content", "term", "device", "none"}},
               [](WishlistsOptions& o) -> std::string& { return o.group_by; }});
  return t;
}

namespace {

cli::CommandResult run_wishlists_history(cli::App& app, const ContextPtr& ctx, const WishlistsOptions& options) {
  TRY_ASSIGN(auto scope, resolve_scope(app, options.project, &options.range));
  QueryParams query = ranged_query(scope);
  // Granularity comes from the range options, not from a flag of its own; both extra parameters
  // follow the ranged ones in the query.
  query.emplace_back("granularity", options.range.granularity);
  query.emplace_back("group_by", options.group_by);
  return get_envelope(app, ctx, "wishlists history", scope, "/api/wishlists", query);
}

}  // namespace

const cli::CommandDeclaration<WishlistsOptions>& wishlists_history_command() {
  // Built once, on the first call; geography reuses wishlists_table but not this declaration.
  static const cli::CommandDeclaration<WishlistsOptions> command{"wishlists history", wishlists_table(), nullptr,
                                                                 run_wishlists_history,
      cli::CommandFacts{.help = {{cli::HelpSection::Data, 12, R"(wishlists history [--project slug] [--days 7 | --from YYYY-MM-DD --to YYYY-MM-DD])"}},
       .labelled = true,
       .tool = cli::ToolFacts{.name = "wishlists_history",
                         .title = "Wishlist history",
                         .description = "Daily Steam wishlist history.",
                         .toolset = "data",
                         .position = 4,
                         .output_schema = [] { return cli::data_envelope_schema(); },
                         .caps = cli::RowCaps{{"data.rows"}, 50, 400}}}};
  return command;
}

}  // namespace tarn::commands
