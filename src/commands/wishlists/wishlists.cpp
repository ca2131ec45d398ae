#include "commands/wishlists/wishlists.h"

#include "util/quote.h"

namespace tarn::commands {

Error wishlists_other(cli::App& app, const ContextPtr&, const std::vector<std::string>& words) {
  if (words.empty()) return Error::plain("usage: tarn wishlists history|geography");
  const std::string& sub = words[0];
  // Another word is refused only after its options and scope were checked,
  // under its own name, as for a known one.
  TRY_ASSIGN(auto options, cli::parse_options(wishlists_table(), "wishlists " + sub, after_first(words), app.err));
  TRY(resolve_scope(app, options.project, &options.range));
  return Error::plain("unknown wishlists command " + quote(sub));
}

}  // namespace tarn::commands
