#include "commands/wishlists/wishlists.h"

namespace tarn::commands {

namespace {

Result<WishlistsOptions> parse_wishlists_geography(cli::App& app, const std::vector<std::string>& words) {
  return cli::parse_options(wishlists_geography_command().options, wishlists_geography_command().phrase, words,
                            app.err);
}

cli::CommandResult run_wishlists_geography(cli::App& app, const ContextPtr& ctx, const WishlistsOptions& options) {
  auto scope = resolve_scope(app, options.project, &options.range);
  if (!scope) return scope.error();
  return get_envelope(app, ctx, "wishlists geography", *scope, "/api/wishlists/geography", ranged_query(*scope));
}

}  // namespace

const cli::CommandDeclaration<WishlistsOptions>& wishlists_geography_command() {
  // The history's options; --granularity and --group-by are taken and not sent.
  static const cli::CommandDeclaration<WishlistsOptions> command{"wishlists geography", wishlists_table(),
                                                                 parse_wishlists_geography, run_wishlists_geography};
  return command;
}

}  // namespace tarn::commands
