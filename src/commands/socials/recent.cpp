#include "commands/socials/socials.h"
#include "util/strings.h"

namespace tarn::commands {

namespace {

cli::OptionTable<SocialsOptions> socials_recent_table() {
  auto t = ranged_table<SocialsOptions>(false);
  t.push_back({{"platform", cli::OptionType::Text, "Comma-separated platform filters"},
               [](SocialsOptions& o) -> std::string& { return o.platform; }});
  t.push_back({{"search", cli::OptionType::Text, "Search post text"},
               [](SocialsOptions& o) -> std::string& { return o.search; }});
  t.push_back({{"limit", cli::OptionType::Integer, "Maximum rows (1-200)", "50", {}, 1, 200},
               [](SocialsOptions& o) -> long long& { return o.limit; }});
  return t;
}

Result<SocialsOptions> parse_socials_recent(cli::App& app, const std::vector<std::string>& words) {
  return cli::parse_options(socials_recent_command().options, socials_recent_command().phrase, words, app.err);
}

cli::CommandResult run_socials_recent(cli::App& app, const ContextPtr& ctx, const SocialsOptions& options) {
  if (options.limit < 1 || options.limit > 200) return Error::plain("--limit must be between 1 and 200");
  auto scope = resolve_scope(app, options.project, &options.range);
  if (!scope) return scope.error();
  QueryParams query = ranged_query(*scope);
  query.emplace_back("limit", std::to_string(options.limit));
  query.emplace_back("sort_key", "event_datetime");
  query.emplace_back("sort_dir", "desc");
  // Sent as typed when given at all.
  if (!trim(options.platform).empty()) query.emplace_back("platform", options.platform);
  if (!trim(options.search).empty()) query.emplace_back("search", options.search);
  return get_envelope(app, ctx, "socials recent", *scope, "/api/socials/events-page", query);
}

}  // namespace

const cli::CommandDeclaration<SocialsOptions>& socials_recent_command() {
  static const cli::CommandDeclaration<SocialsOptions> command{"socials recent", socials_recent_table(), parse_socials_recent,
                                                               run_socials_recent};
  return command;
}

Error run_socials(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  if (words.empty() || words[0] != "recent") {
    return Error::plain("usage: tarn socials recent [--project slug] [--days N] [--platform name] [--limit N]");
  }
  return cli::run_declared(app, ctx, socials_recent_command(), after_first(words));
}

}  // namespace tarn::commands
