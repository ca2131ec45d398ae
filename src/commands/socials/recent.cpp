#include "commands/socials/socials.h"
#include "util/strings.h"
#include "util/try.h"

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

cli::CommandResult run_socials_recent(cli::App& app, const ContextPtr& ctx, const SocialsOptions& options) {
  TRY_ASSIGN(auto scope, resolve_scope(app, options.project, &options.range));
  QueryParams query = ranged_query(scope);
  query.emplace_back("limit", std::to_string(options.limit));
  query.emplace_back("sort_key", "event_datetime");
  query.emplace_back("sort_dir", "desc");
  // Sent as typed when given at all.
  if (!trim(options.platform).empty()) query.emplace_back("platform", options.platform);
  if (!trim(options.search).empty()) query.emplace_back("search", options.search);
  return get_envelope(app, ctx, "socials recent", scope, "/api/socials/events-page", query);
}

}  // namespace

const cli::CommandDeclaration<SocialsOptions>& socials_recent_command() {
  static const cli::CommandDeclaration<SocialsOptions> command{"socials recent", socials_recent_table(), nullptr,
                                                               run_socials_recent,
      cli::CommandFacts{.help = {{cli::HelpSection::Data, 15, R"(socials recent [--project slug] [--days 7] [--platform x,youtube] [--limit 50])"}},
       .labelled = true,
       .tool = cli::ToolFacts{.name = "socials_recent",
                         .title = "Recent social posts",
                         .description = "Recent posts across connected social channels with their metrics.",
                         .toolset = "data",
                         .position = 7,
                         .output_schema = [] { return cli::data_envelope_schema(); },
                         .caps = cli::RowCaps{{"data.events"}, 50, 500}}}};
  return command;
}

Error socials_usage(cli::App&, const ContextPtr&, const std::vector<std::string>&) { return Error::plain("usage: tarn socials recent [--project slug] [--days N] [--platform name] [--limit N]"); }

}  // namespace tarn::commands
