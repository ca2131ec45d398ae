/*
 * Implements the data-reading commands: wishlists history and geography, steam traffic, socials
 * recent, radar mentions, timeline, data status and reddit summary. Each command has an option
 * table built from project_table or ranged_table plus its own options, a parse, and a run. The run
 * resolves a Scope (project first, then dates), builds query pairs and fetches through
 * get_envelope, or through two direct requests for steam traffic; the result is wrapped by
 * data_envelope_output. Declarations are function-local statics built on first use, and the run_*
 * dispatchers at the end pick the subcommand from the first word and hand the remaining words to
 * run_declared.
 */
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

// The help text shared by every command's --project option.
constexpr const char* kProjectHelp = "Project slug (defaults to `tarn projects use` selection)";

// The project and dates of one command, resolved in this order so that
// the project error comes before any range error.
struct Scope {
  // The project as resolve_project returned it, from the flag or from the selected project.
  std::string project;
  // Filled only when a range was asked for; otherwise it stays default-constructed.
  DateRange range;
};

// The project is resolved first, so a missing project is reported even when the dates are also
// invalid. The dates come from range->values(clock), so relative ranges depend on the clock given,
// which is app.clock in every run.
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

// Always the three pairs product, start_date and end_date, in that order; callers append their own
// pairs after these.
QueryParams ranged_query(const Scope& scope) {
  return {{"product", scope.project}, {"start_date", scope.range.from}, {"end_date", scope.range.to}};
}

// The request URL is the route, then "?", then the encoded query. A request error is returned as
// is; a body goes to data_envelope_output with the label, the project and the range bounds.
Result<cli::CommandOutput> get_envelope(cli::App& app, const ContextPtr& ctx, std::string_view label,
                                        const Scope& scope, const std::string& route, const QueryParams& query) {
  auto body = app.client->request_json(ctx, "GET", route + "?" + encode_query(query));
  if (!body) return body.error();
  return data_envelope_output(app, {std::string(label), scope.project, scope.range.from, scope.range.to,
                                    std::move(*body)});
}

// --project and, where the command has a range, --from, --to, --days and
// (when asked) --granularity: the options every data command begins with.
template <class Options>
cli::OptionTable<Options> project_table() {
  // Each table starts with --project, bound through a lambda that returns a reference into the
  // options.
  return {{{"project", cli::OptionType::Text, kProjectHelp}, [](Options& o) -> std::string& { return o.project; }}};
}

template <class Options>
cli::OptionTable<Options> ranged_table(bool with_granularity) {
  cli::OptionTable<Options> table = project_table<Options>();
  // The range options are bound to Options::range, so every ranged options type needs a range
  // member. Granularity is requested for wishlists, steam traffic and timeline.
  declare_range_options<Options, &Options::range>(table, with_granularity);
  return table;
}

}  // namespace


namespace {

cli::OptionTable<WishlistsOptions> wishlists_table() {
  auto t = ranged_table<WishlistsOptions>(true);
  // --group-by defaults to source and is limited to the listed values, none included.
  t.push_back({{"group-by", cli::OptionType::Text, "source, campaign, medium, content, term, device, or none", "source",
                {"source", "campaign", "medium", "content", "term", "device", "none"}},
               [](WishlistsOptions& o) -> std::string& { return o.group_by; }});
  return t;
}

cli::OptionTable<SocialsOptions> socials_table() {
  auto t = ranged_table<SocialsOptions>(false);
  t.push_back({{"platform", cli::OptionType::Text, "Comma-separated platform filters"},
               [](SocialsOptions& o) -> std::string& { return o.platform; }});
  t.push_back({{"search", cli::OptionType::Text, "Search post text"},
               [](SocialsOptions& o) -> std::string& { return o.search; }});
  // The bounds 1 to 200 and the default of 50 are given to the parser; the run checks the same
  // bounds again.
  t.push_back({{"limit", cli::OptionType::Integer, "Maximum rows (1-200)", "50", {}, 1, 200},
               [](SocialsOptions& o) -> long long& { return o.limit; }});
  return t;
}

cli::OptionTable<RadarOptions> radar_table() {
  auto t = ranged_table<RadarOptions>(false);
  t.push_back({{"source", cli::OptionType::Text, "Radar source type"},
               [](RadarOptions& o) -> std::string& { return o.source; }});
  // Radar allows up to 2000 rows, with a default of 200.
  t.push_back({{"limit", cli::OptionType::Integer, "Maximum rows (1-2000)", "200", {}, 1, 2000},
               [](RadarOptions& o) -> long long& { return o.limit; }});
  return t;
}

// The parse of most data commands: options only, nothing left over.
template <class Options, const cli::CommandDeclaration<Options>& (*Command)()>
Result<Options> parse_declared(cli::App& app, const std::vector<std::string>& words) {
  // Command is the declaration function itself, so a declaration can name its own parse in its
  // initializer; the parse calls Command() only later, once the static has been built. No leftover
  // list is passed, as is the case for these commands.
  return cli::parse_options(Command().options, Command().phrase, words, app.err);
}

cli::CommandResult run_history(cli::App& app, const ContextPtr& ctx, const WishlistsOptions& options) {
  auto scope = resolve_scope(app, options.project, &options.range, app.clock);
  if (!scope) return scope.error();
  QueryParams query = ranged_query(*scope);
  // Only history sends granularity and group_by; geography takes the same options but sends the
  // plain ranged query.
  query.emplace_back("granularity", options.range.granularity);
  query.emplace_back("group_by", options.group_by);
  return get_envelope(app, ctx, "wishlists history", *scope, "/api/wishlists", query);
}

cli::CommandResult run_geography(cli::App& app, const ContextPtr& ctx, const WishlistsOptions& options) {
  auto scope = resolve_scope(app, options.project, &options.range, app.clock);
  if (!scope) return scope.error();
  return get_envelope(app, ctx, "wishlists geography", *scope, "/api/wishlists/geography", ranged_query(*scope));
}

cli::CommandResult run_steam_traffic(cli::App& app, const ContextPtr& ctx, const RangedOptions& options) {
  auto scope = resolve_scope(app, options.project, &options.range, app.clock);
  if (!scope) return scope.error();
  QueryParams query = ranged_query(*scope);
  query.emplace_back("granularity", options.range.granularity);
  // Encoded once, so both traffic routes get exactly the same parameters.
  std::string encoded = encode_query(query);
  // One after the other: a failed first request leaves the second unsent.
  auto visits = app.client->request_json(ctx, "GET", "/api/traffic/visits?" + encoded);
  if (!visits) return visits.error();
  auto impressions = app.client->request_json(ctx, "GET", "/api/traffic/impressions?" + encoded);
  if (!impressions) return impressions.error();
  // The two bodies are pasted as text into one object, impressions first; they are not parsed
  // here.
  std::string data = "{\"impressions\":" + *impressions + ",\"visits\":" + *visits + "}";
  return data_envelope_output(app, {"steam traffic", scope->project, scope->range.from, scope->range.to,
                                    std::move(data)});
}

cli::CommandResult run_socials_recent(cli::App& app, const ContextPtr& ctx, const SocialsOptions& options) {
  // The limit is checked before the scope, so an out-of-range limit is reported ahead of a project
  // or date error.
  if (options.limit < 1 || options.limit > 200) return Error::plain("--limit must be between 1 and 200");
  auto scope = resolve_scope(app, options.project, &options.range, app.clock);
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

cli::CommandResult run_radar_mentions(cli::App& app, const ContextPtr& ctx, const RadarOptions& options) {
  // The same check as for socials, with an upper bound of 2000.
  if (options.limit < 1 || options.limit > 2000) return Error::plain("--limit must be between 1 and 2000");
  auto scope = resolve_scope(app, options.project, &options.range, app.clock);
  if (!scope) return scope.error();
  QueryParams query = ranged_query(*scope);
  query.emplace_back("limit", std::to_string(options.limit));
  if (!trim(options.source).empty()) query.emplace_back("source", options.source);
  return get_envelope(app, ctx, "radar mentions", *scope, "/api/radar/mentions", query);
}

cli::CommandResult run_timeline_command(cli::App& app, const ContextPtr& ctx, const RangedOptions& options) {
  auto scope = resolve_scope(app, options.project, &options.range, app.clock);
  if (!scope) return scope.error();
  QueryParams query = ranged_query(*scope);
  query.emplace_back("granularity", options.range.granularity);
  return get_envelope(app, ctx, "timeline", *scope, "/api/timeline", query);
}

// Words after the options are ignored here, unlike everywhere else.
Result<ProjectOptions> parse_data_status(cli::App& app, const std::vector<std::string>& words) {
  std::vector<std::string> ignored;
  return cli::parse_options(data_status_command().options, data_status_command().phrase, words, app.err, &ignored);
}

cli::CommandResult run_data_status(cli::App& app, const ContextPtr& ctx, const ProjectOptions& options) {
  // nullptr means no dates are resolved or sent, only the product.
  auto scope = resolve_scope(app, options.project, nullptr, app.clock);
  if (!scope) return scope.error();
  return get_envelope(app, ctx, "data status", *scope, "/api/integrations/summary", {{"product", scope->project}});
}

cli::CommandResult run_reddit_summary(cli::App& app, const ContextPtr& ctx, const ProjectOptions& options) {
  // Like data status, this sends only the product.
  auto scope = resolve_scope(app, options.project, nullptr, app.clock);
  if (!scope) return scope.error();
  return get_envelope(app, ctx, "reddit summary", *scope, "/api/reddit/summary", {{"product", scope->project}});
}

// The words after the subcommand word; an empty input gives an empty result instead of starting
// past the end.
std::vector<std::string> rest(const std::vector<std::string>& words) {
  return words.empty() ? std::vector<std::string>() : std::vector<std::string>(words.begin() + 1, words.end());
}

}  // namespace

const cli::CommandDeclaration<WishlistsOptions>& wishlists_history_command() {
  static const cli::CommandDeclaration<WishlistsOptions> command{
      "wishlists history", wishlists_table(), parse_declared<WishlistsOptions, wishlists_history_command>,
      run_history};
  return command;
}

const cli::CommandDeclaration<WishlistsOptions>& wishlists_geography_command() {
  // The same options as the history; --granularity and --group-by are taken and not sent.
  static const cli::CommandDeclaration<WishlistsOptions> command{
      "wishlists geography", wishlists_table(), parse_declared<WishlistsOptions, wishlists_geography_command>,
      run_geography};
  return command;
}

const cli::CommandDeclaration<RangedOptions>& steam_traffic_command() {
  static const cli::CommandDeclaration<RangedOptions> command{
      "steam traffic", ranged_table<RangedOptions>(true), parse_declared<RangedOptions, steam_traffic_command>,
      run_steam_traffic};
  return command;
}

const cli::CommandDeclaration<SocialsOptions>& socials_recent_command() {
  static const cli::CommandDeclaration<SocialsOptions> command{
      "socials recent", socials_table(), parse_declared<SocialsOptions, socials_recent_command>, run_socials_recent};
  return command;
}

const cli::CommandDeclaration<RadarOptions>& radar_mentions_command() {
  static const cli::CommandDeclaration<RadarOptions> command{
      "radar mentions", radar_table(), parse_declared<RadarOptions, radar_mentions_command>, run_radar_mentions};
  return command;
}

const cli::CommandDeclaration<RangedOptions>& timeline_command() {
  static const cli::CommandDeclaration<RangedOptions> command{
      "timeline", ranged_table<RangedOptions>(true), parse_declared<RangedOptions, timeline_command>,
      run_timeline_command};
  return command;
}

const cli::CommandDeclaration<ProjectOptions>& data_status_command() {
  static const cli::CommandDeclaration<ProjectOptions> command{"data status", project_table<ProjectOptions>(),
                                                              parse_data_status, run_data_status};
  return command;
}

const cli::CommandDeclaration<ProjectOptions>& reddit_summary_command() {
  static const cli::CommandDeclaration<ProjectOptions> command{
      "reddit summary", project_table<ProjectOptions>(), parse_declared<ProjectOptions, reddit_summary_command>,
      run_reddit_summary};
  return command;
}

Error run_wishlists(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  if (words.empty()) return Error::plain("usage: tarn wishlists history|geography");
  const std::string& sub = words[0];
  // Known subcommands get their own declaration, and the first word is dropped before parsing.
  if (sub == "history") return cli::run_declared(app, ctx, wishlists_history_command(), rest(words));
  if (sub == "geography") return cli::run_declared(app, ctx, wishlists_geography_command(), rest(words));
  // Another word is refused only after its options and scope were checked,
  // under its own name, as for a known one.
  auto options = cli::parse_options(wishlists_table(), "wishlists " + sub, rest(words), app.err);
  if (!options) return options.error();
  auto scope = resolve_scope(app, options->project, &options->range, app.clock);
  if (!scope) return scope.error();
  // Reached only when parsing and the scope both succeeded; the word is quoted in the message.
  return Error::plain("unknown wishlists command " + quote(sub));
}

Error run_steam(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  // The empty check comes first, so words[0] is read only when a word exists; any first word other
  // than "traffic" gets the usage text.
  if (words.empty() || words[0] != "traffic") {
    return Error::plain("usage: tarn steam traffic [--project slug] [--days N | --from date --to date]");
  }
  return cli::run_declared(app, ctx, steam_traffic_command(), rest(words));
}

Error run_socials(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  if (words.empty() || words[0] != "recent") {
    return Error::plain("usage: tarn socials recent [--project slug] [--days N] [--platform name] [--limit N]");
  }
  return cli::run_declared(app, ctx, socials_recent_command(), rest(words));
}

Error run_radar(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  if (words.empty() || words[0] != "mentions") {
    return Error::plain("usage: tarn radar mentions [--project slug] [--days N] [--source name] [--limit N]");
  }
  return cli::run_declared(app, ctx, radar_mentions_command(), rest(words));
}

Error run_timeline(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  // Timeline has no subcommand word, so it receives every word unchanged.
  return cli::run_declared(app, ctx, timeline_command(), words);
}

Error run_data(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  // The first word must be exactly "status"; any options follow it.
  if (words.empty() || words[0] != "status") return Error::plain("usage: tarn data status [--project slug]");
  return cli::run_declared(app, ctx, data_status_command(), rest(words));
}

Error run_reddit(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  // The first word must be exactly "summary"; any options follow it.
  if (words.empty() || words[0] != "summary") return Error::plain("usage: tarn reddit summary [--project slug]");
  return cli::run_declared(app, ctx, reddit_summary_command(), rest(words));
}

}  // namespace tarn::commands
