#include "commands/data_commands.h"

#include "cli/flags.h"
#include "commands/data_envelope.h"
#include "commands/date_range.h"
#include "cli/project_resolution.h"
#include "util/query_string.h"
#include "util/quote.h"
#include "util/strings.h"

namespace tarn::commands {

namespace {

constexpr const char* kProjectHelp = "Project slug (defaults to `tarn projects use` selection)";

std::vector<std::string> rest(const std::vector<std::string>& words) {
  return words.empty() ? std::vector<std::string>() : std::vector<std::string>(words.begin() + 1, words.end());
}

// Parses `words` and refuses any left after the options. Parsing stops at
// the first word that is not an option, so a stray word would otherwise
// hide every option after it ("--days 30 extra --project x" would quietly
// ask for the default range of the selected project).
Error parse_all(cli::FlagSet& flags, const std::vector<std::string>& words, Writer& err) {
  if (auto e = flags.parse(words, err)) return e;
  if (!flags.args().empty()) return Error::plain("unexpected arguments: " + join(flags.args(), " "));
  return {};
}

// The project and dates of one command, resolved in this order so that
// the project error comes before any range error.
struct Scope {
  std::string project;
  DateRange range;
};

Result<Scope> resolve_scope(const cli::App& app, const std::string& project_flag, const RangeFlags* range,
                            const Clock& clock) {
  auto project = resolve_project(app, project_flag);
  if (!project) return project.error();
  Scope scope{std::move(*project), {}};
  if (range != nullptr) {
    auto dates = range->values(clock);
    if (!dates) return dates.error();
    scope.range = std::move(*dates);
  }
  return scope;
}

QueryParams ranged_query(const Scope& scope) {
  return {{"product", scope.project}, {"start_date", scope.range.from}, {"end_date", scope.range.to}};
}

Error get_and_write(cli::App& app, const ContextPtr& ctx, const Clock& clock, const std::string& label,
                    const Scope& scope, const std::string& route, const QueryParams& query) {
  auto body = app.client->request_json(ctx, "GET", route + "?" + encode_query(query));
  if (!body) return body.error();
  return write_data_envelope(app, {label, scope.project, scope.range.from, scope.range.to, std::move(*body)}, clock);
}

}  // namespace

namespace {

// --project and, where the command has a range, --from, --to, --days and
// (when asked) --granularity: the options every data command begins with.
template <class Options>
cli::OptionTable<Options> project_table() {
  return {{{"project", cli::OptionType::Text, kProjectHelp}, [](Options& o) -> std::string& { return o.project; }}};
}

template <class Options>
cli::OptionTable<Options> ranged_table(bool with_granularity) {
  cli::OptionTable<Options> table = project_table<Options>();
  declare_range_options<Options, &Options::range>(table, with_granularity);
  return table;
}

}  // namespace

const cli::OptionTable<WishlistsOptions>& wishlists_options() {
  static const cli::OptionTable<WishlistsOptions> table = [] {
    auto t = ranged_table<WishlistsOptions>(true);
    t.push_back({{"group-by", cli::OptionType::Text, "source, campaign, medium, content, term, device, or none",
                  "source", {"source", "campaign", "medium", "content", "term", "device", "none"}},
                 [](WishlistsOptions& o) -> std::string& { return o.group_by; }});
    return t;
  }();
  return table;
}

const cli::OptionTable<RangedOptions>& ranged_options() {
  static const cli::OptionTable<RangedOptions> table = ranged_table<RangedOptions>(true);
  return table;
}

const cli::OptionTable<SocialsOptions>& socials_options() {
  static const cli::OptionTable<SocialsOptions> table = [] {
    auto t = ranged_table<SocialsOptions>(false);
    t.push_back({{"platform", cli::OptionType::Text, "Comma-separated platform filters"},
                 [](SocialsOptions& o) -> std::string& { return o.platform; }});
    t.push_back({{"search", cli::OptionType::Text, "Search post text"},
                 [](SocialsOptions& o) -> std::string& { return o.search; }});
    t.push_back({{"limit", cli::OptionType::Integer, "Maximum rows (1-200)", "50", {}, 1, 200},
                 [](SocialsOptions& o) -> long long& { return o.limit; }});
    return t;
  }();
  return table;
}

const cli::OptionTable<RadarOptions>& radar_options() {
  static const cli::OptionTable<RadarOptions> table = [] {
    auto t = ranged_table<RadarOptions>(false);
    t.push_back({{"source", cli::OptionType::Text, "Radar source type"},
                 [](RadarOptions& o) -> std::string& { return o.source; }});
    t.push_back({{"limit", cli::OptionType::Integer, "Maximum rows (1-2000)", "200", {}, 1, 2000},
                 [](RadarOptions& o) -> long long& { return o.limit; }});
    return t;
  }();
  return table;
}

const cli::OptionTable<ProjectOptions>& project_options() {
  static const cli::OptionTable<ProjectOptions> table = project_table<ProjectOptions>();
  return table;
}

Error run_wishlists(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  const Clock& clock = app.clock;
  if (words.empty()) return Error::plain("usage: tarn wishlists history|geography");
  const std::string& sub = words[0];
  std::string label = "wishlists " + sub;
  cli::FlagSet flags(label);
  WishlistsOptions options;
  cli::declare_options(flags, wishlists_options(), options);
  if (auto err = parse_all(flags, rest(words), app.err)) return err;
  auto scope = resolve_scope(app, options.project, &options.range, clock);
  if (!scope) return scope.error();

  QueryParams query = ranged_query(*scope);
  if (sub == "history") {
    query.emplace_back("granularity", options.range.granularity);
    query.emplace_back("group_by", options.group_by);
    return get_and_write(app, ctx, clock, label, *scope, "/api/wishlists", query);
  }
  if (sub == "geography") return get_and_write(app, ctx, clock, label, *scope, "/api/wishlists/geography", query);
  return Error::plain("unknown wishlists command " + quote(sub));
}

Error run_steam(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  const Clock& clock = app.clock;
  if (words.empty() || words[0] != "traffic") {
    return Error::plain("usage: tarn steam traffic [--project slug] [--days N | --from date --to date]");
  }
  const std::string label = "steam traffic";
  cli::FlagSet flags(label);
  RangedOptions options;
  cli::declare_options(flags, ranged_options(), options);
  if (auto err = parse_all(flags, rest(words), app.err)) return err;
  auto scope = resolve_scope(app, options.project, &options.range, clock);
  if (!scope) return scope.error();

  QueryParams query = ranged_query(*scope);
  query.emplace_back("granularity", options.range.granularity);
  std::string encoded = encode_query(query);
  // One after the other: a failed first request leaves the second unsent.
  auto visits = app.client->request_json(ctx, "GET", "/api/traffic/visits?" + encoded);
  if (!visits) return visits.error();
  auto impressions = app.client->request_json(ctx, "GET", "/api/traffic/impressions?" + encoded);
  if (!impressions) return impressions.error();
  std::string data = "{\"impressions\":" + *impressions + ",\"visits\":" + *visits + "}";
  return write_data_envelope(app, {label, scope->project, scope->range.from, scope->range.to, std::move(data)},
                             clock);
}

Error run_socials(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  const Clock& clock = app.clock;
  if (words.empty() || words[0] != "recent") {
    return Error::plain("usage: tarn socials recent [--project slug] [--days N] [--platform name] [--limit N]");
  }
  const std::string label = "socials recent";
  cli::FlagSet flags(label);
  SocialsOptions options;
  cli::declare_options(flags, socials_options(), options);
  if (auto err = parse_all(flags, rest(words), app.err)) return err;
  if (options.limit < 1 || options.limit > 200) return Error::plain("--limit must be between 1 and 200");
  auto scope = resolve_scope(app, options.project, &options.range, clock);
  if (!scope) return scope.error();

  QueryParams query = ranged_query(*scope);
  query.emplace_back("limit", std::to_string(options.limit));
  query.emplace_back("sort_key", "event_datetime");
  query.emplace_back("sort_dir", "desc");
  // Sent as typed when given at all.
  if (!trim(options.platform).empty()) query.emplace_back("platform", options.platform);
  if (!trim(options.search).empty()) query.emplace_back("search", options.search);
  return get_and_write(app, ctx, clock, label, *scope, "/api/socials/events-page", query);
}

Error run_radar(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  const Clock& clock = app.clock;
  if (words.empty() || words[0] != "mentions") {
    return Error::plain("usage: tarn radar mentions [--project slug] [--days N] [--source name] [--limit N]");
  }
  const std::string label = "radar mentions";
  cli::FlagSet flags(label);
  RadarOptions options;
  cli::declare_options(flags, radar_options(), options);
  if (auto err = parse_all(flags, rest(words), app.err)) return err;
  if (options.limit < 1 || options.limit > 2000) return Error::plain("--limit must be between 1 and 2000");
  auto scope = resolve_scope(app, options.project, &options.range, clock);
  if (!scope) return scope.error();

  QueryParams query = ranged_query(*scope);
  query.emplace_back("limit", std::to_string(options.limit));
  if (!trim(options.source).empty()) query.emplace_back("source", options.source);
  return get_and_write(app, ctx, clock, label, *scope, "/api/radar/mentions", query);
}

Error run_timeline(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  const Clock& clock = app.clock;
  const std::string label = "timeline";
  cli::FlagSet flags(label);
  RangedOptions options;
  cli::declare_options(flags, ranged_options(), options);
  if (auto err = parse_all(flags, words, app.err)) return err;
  auto scope = resolve_scope(app, options.project, &options.range, clock);
  if (!scope) return scope.error();

  QueryParams query = ranged_query(*scope);
  query.emplace_back("granularity", options.range.granularity);
  return get_and_write(app, ctx, clock, label, *scope, "/api/timeline", query);
}

Error run_data(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  const Clock& clock = app.clock;
  if (words.empty() || words[0] != "status") return Error::plain("usage: tarn data status [--project slug]");
  const std::string label = "data status";
  cli::FlagSet flags(label);
  ProjectOptions options;
  cli::declare_options(flags, project_options(), options);
  // Words after the options are ignored here, unlike everywhere else.
  if (auto err = flags.parse(rest(words), app.err)) return err;
  auto scope = resolve_scope(app, options.project, nullptr, clock);
  if (!scope) return scope.error();
  return get_and_write(app, ctx, clock, label, *scope, "/api/integrations/summary", {{"product", scope->project}});
}

Error run_reddit(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  const Clock& clock = app.clock;
  if (words.empty() || words[0] != "summary") return Error::plain("usage: tarn reddit summary [--project slug]");
  const std::string label = "reddit summary";
  cli::FlagSet flags(label);
  ProjectOptions options;
  cli::declare_options(flags, project_options(), options);
  if (auto err = parse_all(flags, rest(words), app.err)) return err;
  auto scope = resolve_scope(app, options.project, nullptr, clock);
  if (!scope) return scope.error();
  return get_and_write(app, ctx, clock, label, *scope, "/api/reddit/summary", {{"product", scope->project}});
}

}  // namespace tarn::commands
