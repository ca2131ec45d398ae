#include "program/builtin_commands.h"

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "commands/achievements/achievements.h"
#include "commands/context/context.h"
#include "commands/agent/instructions.h"
#include "commands/auth/auth.h"
#include "commands/charts/charts.h"
#include "commands/discovery/command_listing.h"
#include "commands/discovery/completion.h"
#include "commands/data/data.h"
#include "commands/radar/radar.h"
#include "commands/reddit/reddit.h"
#include "commands/socials/socials.h"
#include "commands/steam/steam.h"
#include "commands/timeline/timeline.h"
#include "commands/wishlists/wishlists.h"
#include "commands/charts/charts_show.h"
#include "commands/diagnostics/diagnostics.h"
#include "commands/jobs/jobs.h"
#include "commands/organizations/organizations.h"
#include "commands/projects/projects.h"
#include "commands/discovery/schema.h"
#include "commands/visuals/visuals.h"
#include "commands/watch/watch.h"
#include "commands/wishlists/summary.h"
#include "commands/discovery/workflows.h"
#include "program/help.h"
#include "program/mcp_command.h"
#include "program/view_command.h"
#include "runner/run_operation.h"
#include "tarn_version.h"

namespace tarn::program {

namespace {

using cli::BuiltinCommand;
using cli::Claim;
using cli::HelpSection;

template <class Options>
Result<Options> ignore_words(cli::App&, const std::vector<std::string>&) {
  return Options{};
}

// The words after "help" name the command to describe; words that name
// none get the overview, as before.
Result<HelpOptions> read_help_topic(cli::App&, const std::vector<std::string>& words) {
  return HelpOptions{words};
}

cli::CommandResult write_help(cli::App& app, const ContextPtr&, const HelpOptions& options) {
  if (!options.topic.empty()) {
    if (auto section = command_help_text(app.commands, options.topic, app.default_host)) {
      return cli::CommandOutput::of_text(std::move(*section));
    }
  }
  return cli::CommandOutput::of_text(help_text(app.commands, app.default_host));
}

cli::CommandResult write_version(cli::App&, const ContextPtr&, const VersionOptions&) {
  return cli::CommandOutput::of_text("tarn " TARN_VERSION "\n");
}

Error run_help(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  return cli::run_declared(app, ctx, help_command(), words);
}

Error run_version(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  return cli::run_declared(app, ctx, version_command(), words);
}

}  // namespace

const cli::CommandDeclaration<HelpOptions>& help_command() {
  static const cli::CommandDeclaration<HelpOptions> command{
      "help",
      {{{.name = "command",
         .type = cli::OptionType::TextList,
         .help = "The words of a built-in command to describe",
         .positional = true},
        [](HelpOptions& o) -> std::vector<std::string>& { return o.topic; }}},
      read_help_topic,
      write_help};
  return command;
}

const cli::CommandDeclaration<VersionOptions>& version_command() {
  static const cli::CommandDeclaration<VersionOptions> command{"version", {}, ignore_words<VersionOptions>,
                                                              write_version};
  return command;
}

cli::CommandTable builtin_commands() {
  // Dispatch asks the rows top to bottom and the first claim wins, so the
  // order decides which handler runs: the rows above the catalog shadow
  // catalog operations of the same words, the catalog shadows the rows
  // below it. Listing positions and help lines give the order of those
  // documents, which differs from this one.
  static const BuiltinCommand table[] = {
      // The overview; also for an empty command line.
      {.claim = Claim::LeadingOrNothing,
       .words = "help|--help|-h",
       .handler = run_help,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(help_command())}; }},
      // The project briefing (answers its own --help).
      {.claim = Claim::Leading,
       .words = "context",
       .handler = commands::run_briefing,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(commands::context_command())}; },
       .listed = {{2, "context", "context", "read",
        "tarn context --project ID [--topic analytics|publishing|reddit|visuals] [--format json|markdown]",
        "Read the versioned project briefing, source status, caveats and workflows"}},
       .help = {{HelpSection::Account, 1, R"(context [--project ID] [--topic analytics|publishing|reddit|visuals] [--format json|markdown])"}}},
      // Bounded diagnostic capture (answers its own --help).
      {.claim = Claim::Leading,
       .words = "diagnostics",
       .handler = commands::run_diagnostics,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(commands::diagnostics_get_command())}; },
       .listed = {{1, "diagnostics.get", "diagnostics get", "read",
        "tarn diagnostics get --path <audited-relative-path> [--max-requests 1..10] [--max-rows 1..100] [--timeout 30s]",
        "Capture bounded Tarn GET evidence with an existing valid token; never refresh credentials or follow redirects"}},
       .help = {{HelpSection::Data, 11, R"(diagnostics get --path '/api/socials/events-page?product=your-game&start_date=2026-10-01&end_date=2026-10-01&limit=5')"}}},
      // The agent bootstrap (answers its own --help).
      {.claim = Claim::Leading,
       .words = "agent",
       .handler = commands::run_agent,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(commands::agent_instructions_command())}; },
       .listed = {{3, "agent.instructions", "agent instructions", "local",
        "tarn agent instructions",
        "Print an optional SKILL.md bootstrap; does not write files"}},
       .help = {{HelpSection::Account, 2, R"(agent instructions)"}}},
      // The built-in usage operation (answers its own --help).
      {.claim = Claim::Leading,
       .words = "usage",
       .handler = runner::run_usage,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(runner::usage_command())}; },
       .listed = {{4, "usage", "usage", "read",
        "tarn usage [--days 1..90]",
        "Organization owner/admin report of unsampled CLI activity and observed work"}},
       .help = {{HelpSection::Account, 3, R"(usage --days 7)"}}},
      // A trailing --help or -h after command words, ahead of most commands.
      {.claim = Claim::TrailingHelp,
       .handler = commands::run_trailing_help},
      // Only alone or with these words; "organizations <other>" falls through to the catalog.
      {.claim = Claim::LeadingWithSubcommand,
       .words = "organizations",
       .subcommands = {"list", "current", "use"},
       .handler = commands::run_organizations,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(commands::organizations_list_command()), cli::describe(commands::organizations_current_command()), cli::describe(commands::organizations_use_command())}; },
       .listed = {{14, "organizations.list", "organizations list", "read",
        "tarn organizations list",
        "List organization memberships"},
                  {15, "organizations.current", "organizations current", "read",
        "tarn organizations current",
        "Inspect the current organization"},
                  {16, "organizations.use", "organizations use", "identity",
        "tarn organizations use <id-or-name>",
        "Exchange the session for an accessible organization and clear selected project"}},
       .help = {{HelpSection::Account, 10, R"(organizations list|current|use <id-or-name>)"}}},
      // The milestone registry and a project's progress.
      {.claim = Claim::Leading,
       .words = "achievements",
       .handler = commands::run_achievements,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(commands::achievements_list_command()), cli::describe(commands::achievements_get_command())}; },
       .listed = {{6, "achievements.list", "achievements list", "read",
        "tarn achievements list",
        "List all Tarn milestone thresholds from the canonical registry"},
                  {7, "achievements.get", "achievements get", "read",
        "tarn achievements get --project ID",
        "Inspect durable unlocks and current progress"}}},
      // Durable background jobs.
      {.claim = Claim::Leading,
       .words = "jobs",
       .handler = commands::run_jobs,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(commands::jobs_get_command())}; },
       .listed = {{24, "jobs.get", "jobs get", "read",
        "tarn jobs get <id> --kind quill|socials|publishing [--project ID] [--wait --timeout 2m]",
        "Inspect or wait for a durable job; timeout retains its ID"}},
       .help = {{HelpSection::Automation, 26, R"(jobs get <id> --kind quill|socials|publishing --wait)"}}},
      // Pages and cards rendered as images by the service.
      {.claim = Claim::Leading,
       .words = "visuals",
       .handler = commands::run_visuals,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(commands::visuals_list_command()), cli::describe(commands::visuals_inspect_command()), cli::describe(commands::visuals_export_command())}; },
       .listed = {{19, "visuals.list", "visuals list", "read",
        "tarn visuals list",
        "List browser-faithful visualization pages"},
                  {20, "visuals.inspect", "visuals inspect", "read",
        "tarn visuals inspect <page> [--project ID] [--from YYYY-MM-DD --to YYYY-MM-DD] [--granularity day|week|month] [--ad ID] [--publication UUID] [--account UUID] [--view ID] [--target page|card:ID|section:ID] [--setting key=value] [--control id=value|click] [--filter key=value] [--country ISO] [--scope project|organization] [--theme dark|light] [--width 480..1920] [--scale 1|2] [--table-limit 1..200] [--table-offset N]",
        "Discover permitted cards, sections, controls and setting values from the live UI. Settings, controls and filters may be repeated; number controls accept numeric values."},
                  {21, "visuals.export", "visuals export", "read",
        "tarn visuals export <page> --output PATH [--project ID] [--from YYYY-MM-DD --to YYYY-MM-DD] [--granularity day|week|month] [--ad ID] [--publication UUID] [--account UUID] [--view ID] [--target page|card:ID|section:ID] [--setting key=value] [--control id=value|click] [--filter key=value] [--country ISO] [--scope project|organization] [--theme dark|light] [--width 480..1920] [--scale 1|2] [--table-limit 1..200] [--table-offset N]",
        "Render a shareable PNG with project/date context. Inspect first for valid IDs and values. Use reddit.ad --ad ID for the main Reddit hover card without copy variants (video still). Use publishing.post --publication UUID for a saved post, publishing.week or publishing --account UUID for the actual calendar anchored on --from. Returns metadata.publishing with authoritative status/period/timezone, artifact.path, artifact.markdown, metadata.warnings and paginated metadata.tables. Retry HTTP 429 after Retry-After; no customer state is written."}},
       .help = {{HelpSection::Automation, 20, R"(visuals list)"},
                {HelpSection::Automation, 21, R"(visuals inspect <page> --project slug)"},
                {HelpSection::Automation, 22, R"(visuals export <page> --target <id> --output image.png)"}}},
      // A chart drawn in the terminal; not listed, so the listing stays as it is.
      {.claim = Claim::Leading,
       .words = "charts show",
       .handler = commands::run_charts_show,
       .declared = [] {
         return std::vector<cli::CommandDescription>{{"charts show", cli::option_specs(commands::chart_option_table())}};
       },
       .labels = {"charts show"}},
      // Charts computed locally by the dashboard's chart scripts.
      {.claim = Claim::Leading,
       .words = "charts",
       .handler = commands::run_charts,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(commands::charts_list_command()), cli::describe(commands::charts_get_command()), cli::describe(commands::charts_export_command())}; },
       .listed = {{17, "charts.list", "charts list", "read",
        "tarn charts list",
        "List shared dashboard chart definitions and supported settings"},
                  {18, "charts.get", "charts get", "read",
        "tarn charts get <id> [--project ID] [--from DATE --to DATE] [--granularity day|week|month] [--setting key=value] [--type bar|line|map]",
        "Return the same chart calculation used in the dashboard"},
                  {22, "charts.export", "charts export", "read",
        "tarn charts export <id> --format json|svg|png|html --output PATH [chart flags]",
        "Export chart data or a portable rendering"}},
       .help = {{HelpSection::Automation, 23, R"(charts list)"},
                {HelpSection::Automation, 24, R"(charts get <id> --project slug --from YYYY-MM-DD --to YYYY-MM-DD)"}}},
      // Always the built-in summary, never a catalog operation.
      {.claim = Claim::Leading,
       .words = "wishlists summary",
       .handler = commands::run_wishlist_summary,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(commands::wishlists_summary_command())}; },
       .listed = {{23, "wishlists.summary", "wishlists summary", "read",
        "tarn wishlists summary --period last-complete-week --compare previous [--timezone Europe/Copenhagen] [--project ID]",
        "Complete Monday–Sunday comparison, completeness, additions and net changes"}},
       .help = {{HelpSection::Automation, 25, R"(wishlists summary --period last-complete-week --compare previous)"}}},
      // One command's description.
      {.claim = Claim::Leading,
       .words = "schema",
       .handler = commands::run_schema,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(commands::schema_command())}; },
       .help = {{HelpSection::Discovery, 32, R"(schema publishing.publications.create)"}}},
      // Task recipes.
      {.claim = Claim::Leading,
       .words = "workflows",
       .handler = commands::run_workflows,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(commands::workflows_command())}; },
       .listed = {{5, "workflows", "workflows", "read",
        "tarn workflows [list|id]",
        "Discover step-by-step agent workflows, operation IDs and recovery rules"}},
       .help = {{HelpSection::Discovery, 29, R"(workflows)"},
                {HelpSection::Discovery, 30, R"(workflows publishing)"}}},
      // The command listing.
      {.claim = Claim::Leading,
       .words = "commands",
       .handler = commands::run_commands,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(commands::commands_command())}; },
       .help = {{HelpSection::Discovery, 31, R"(commands --prefix publishing --json)"}}},
      // Shell completion scripts.
      {.claim = Claim::Leading,
       .words = "completion",
       .handler = commands::run_completion,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(commands::completion_command())}; },
       .listed = {{28, "completion", "completion", "local",
        "tarn completion bash|zsh|fish",
        "Generate shell completion source"}},
       .help = {{HelpSection::Automation, 28, R"(completion bash|zsh|fish)"}}},
      // Notification and attention streams.
      {.claim = Claim::Leading,
       .words = "watch",
       .handler = commands::run_watch,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(commands::watch_notifications_command()), cli::describe(commands::watch_attention_command())}; },
       .listed = {{25, "watch.notifications", "watch notifications", "read",
        "tarn watch notifications [--timeout 2m] [--last-event-id ID]",
        "Stream notification events as NDJSON"},
                  {26, "watch.attention", "watch attention", "read",
        "tarn watch attention [--timeout 2m] [--last-event-id ID]",
        "Stream attention events as NDJSON"}},
       .help = {{HelpSection::Automation, 27, R"(watch notifications --timeout 2m)"}}},
      // The built-in capabilities operation.
      {.claim = Claim::Leading,
       .words = "capabilities",
       .handler = runner::run_capabilities,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(runner::capabilities_command())}; },
       .listed = {{27, "capabilities", "capabilities", "read",
        "tarn capabilities [--project ID]",
        "Discover server operations, membership, modules and feature availability"}},
       .help = {{HelpSection::Discovery, 33, R"(capabilities)"}}},
      // The agent protocol server; not listed, so the listing stays as it is.
      {.claim = Claim::Leading,
       .words = "mcp",
       .handler = run_mcp,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(mcp_command())}; }},
      // The longest prefix of the words that names a catalog operation.
      {.claim = Claim::CatalogPrefix,
       .handler = runner::run_catalog_operation,
       .help = {{HelpSection::Discovery, 34, R"(<operation> --help)"},
                {HelpSection::Discovery, 35, R"(<operation> --input request.json [--project slug] [--dry-run])"},
                {HelpSection::Discovery, 36, R"(<operation> --query name=value --format json|csv|ndjson --fields path)"}}},
      // Sign-in, after the catalog so that catalog operations under "auth" win.
      {.claim = Claim::Leading,
       .words = "auth",
       .handler = commands::run_auth,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(commands::auth_login_command()), cli::describe(commands::auth_status_command()), cli::describe(commands::auth_refresh_command()), cli::describe(commands::auth_logout_command())}; },
       .listed = {{8, "auth.login", "auth login", "identity",
        "tarn auth login [--host URL]",
        "Browser-approved device login; credentials stay in the local secure store"},
                  {9, "auth.status", "auth status", "read",
        "tarn auth status",
        "Inspect the authenticated user and organization"},
                  {10, "auth.refresh", "auth refresh", "identity",
        "tarn auth refresh",
        "Rotate the saved session"},
                  {11, "auth.logout", "auth logout", "identity",
        "tarn auth logout",
        "Revoke and remove the saved session"}},
       .help = {{HelpSection::Account, 4, R"(auth login [--host {default_host}])"},
                {HelpSection::Account, 5, R"(auth status)"},
                {HelpSection::Account, 6, R"(auth refresh)"},
                {HelpSection::Account, 7, R"(auth logout)"}}},
      // The read commands below are reached only by phrases the catalog does not know.
      {.claim = Claim::Leading,
       .words = "data",
       .handler = commands::run_data,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(commands::data_status_command())}; },
       .help = {{HelpSection::Data, 18, R"(data status [--project slug])"}},
       .labels = {"data status"}},
      {.claim = Claim::Leading,
       .words = "radar",
       .handler = commands::run_radar,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(commands::radar_mentions_command())}; },
       .help = {{HelpSection::Data, 16, R"(radar mentions [--project slug] [--days 7] [--source web_search] [--limit 200])"}},
       .labels = {"radar mentions"}},
      {.claim = Claim::Leading,
       .words = "steam",
       .handler = commands::run_steam,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(commands::steam_traffic_command())}; },
       .help = {{HelpSection::Data, 14, R"(steam traffic [--project slug] [--days 7 | --from YYYY-MM-DD --to YYYY-MM-DD])"}},
       .labels = {"steam traffic"}},
      {.claim = Claim::Leading,
       .words = "reddit",
       .handler = commands::run_reddit,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(commands::reddit_summary_command())}; },
       .help = {{HelpSection::Data, 19, R"(reddit summary [--project slug])"}},
       .labels = {"reddit summary"}},
      {.claim = Claim::Leading,
       .words = "socials",
       .handler = commands::run_socials,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(commands::socials_recent_command())}; },
       .help = {{HelpSection::Data, 15, R"(socials recent [--project slug] [--days 7] [--platform x,youtube] [--limit 50])"}},
       .labels = {"socials recent"}},
      {.claim = Claim::Leading,
       .words = "timeline",
       .handler = commands::run_timeline,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(commands::timeline_command())}; },
       .help = {{HelpSection::Data, 17, R"(timeline [--project slug] [--days 7])"}},
       .labels = {"timeline"}},
      {.claim = Claim::Leading,
       .words = "wishlists",
       .handler = commands::run_wishlists,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(commands::wishlists_history_command()), cli::describe(commands::wishlists_geography_command())}; },
       .help = {{HelpSection::Data, 12, R"(wishlists history [--project slug] [--days 7 | --from YYYY-MM-DD --to YYYY-MM-DD])"},
                {HelpSection::Data, 13, R"(wishlists geography [--project slug] [--days 7 | --from YYYY-MM-DD --to YYYY-MM-DD])"}},
       .labels = {"wishlists history", "wishlists geography"}},
      // Project selection.
      {.claim = Claim::Leading,
       .words = "projects",
       .handler = commands::run_projects,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(commands::projects_list_command()), cli::describe(commands::projects_current_command()), cli::describe(commands::projects_use_command())}; },
       .listed = {{12, "projects.list", "projects list", "read",
        "tarn projects list",
        "List accessible projects"},
                  {13, "projects.use", "projects use", "local",
        "tarn projects use <id-or-name>",
        "Select a project for subsequent commands"}},
       .help = {{HelpSection::Account, 8, R"(projects list)"},
                {HelpSection::Account, 9, R"(projects use <id-or-name>)"}}},
      // The human view, on or off; after the catalog, which keeps its words.
      {.claim = Claim::Leading,
       .words = "view",
       .handler = run_view,
       .declared = [] {
         return std::vector<cli::CommandDescription>{
             {"view", {{.name = "view",
                        .help = "The view to keep: human (tables and sentences on a terminal) or json",
                        .choices = {"human", "json"},
                        .positional = true}}}};
       }},
      // The program's version.
      {.claim = Claim::Leading,
       .words = "version|--version",
       .handler = run_version,
       .declared = [] { return std::vector<cli::CommandDescription>{cli::describe(version_command())}; }},
  };
  return table;
}

}  // namespace tarn::program
