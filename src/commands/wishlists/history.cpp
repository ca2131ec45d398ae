#include "commands/wishlists/wishlists.h"

namespace tarn::commands {

cli::OptionTable<WishlistsOptions> wishlists_table() {
  auto t = ranged_table<WishlistsOptions>(true);
  t.push_back({{"group-by", cli::OptionType::Text, "source, campaign, medium, content, term, device, or none", "source",
                {"source", "campaign", "medium", "content", "term", "device", "none"}},
               [](WishlistsOptions& o) -> std::string& { return o.group_by; }});
  return t;
}

namespace {

Result<WishlistsOptions> parse_wishlists_history(cli::App& app, const std::vector<std::string>& words) {
  return cli::parse_options(wishlists_history_command().options, wishlists_history_command().phrase, words, app.err);
}

cli::CommandResult run_wishlists_history(cli::App& app, const ContextPtr& ctx, const WishlistsOptions& options) {
  auto scope = resolve_scope(app, options.project, &options.range);
  if (!scope) return scope.error();
  QueryParams query = ranged_query(*scope);
  query.emplace_back("granularity", options.range.granularity);
  query.emplace_back("group_by", options.group_by);
  return get_envelope(app, ctx, "wishlists history", *scope, "/api/wishlists", query);
}

}  // namespace

const cli::CommandDeclaration<WishlistsOptions>& wishlists_history_command() {
  static const cli::CommandDeclaration<WishlistsOptions> command{"wishlists history", wishlists_table(), parse_wishlists_history,
                                                                 run_wishlists_history};
  return command;
}

}  // namespace tarn::commands
