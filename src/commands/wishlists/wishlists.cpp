#include "commands/wishlists/wishlists.h"

#include "util/quote.h"

namespace tarn::commands {

Error run_wishlists(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  if (words.empty()) return Error::plain("usage: tarn wishlists history|geography");
  const std::string& sub = words[0];
  if (sub == "history") return cli::run_declared(app, ctx, wishlists_history_command(), after_first(words));
  if (sub == "geography") return cli::run_declared(app, ctx, wishlists_geography_command(), after_first(words));
  // Another word is refused only after its options and scope were checked,
  // under its own name, as for a known one.
  auto options = cli::parse_options(wishlists_table(), "wishlists " + sub, after_first(words), app.err);
  if (!options) return options.error();
  auto scope = resolve_scope(app, options->project, &options->range);
  if (!scope) return scope.error();
  return Error::plain("unknown wishlists command " + quote(sub));
}

}  // namespace tarn::commands
