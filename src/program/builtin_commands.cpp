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
#include "program/corrections.h"
#include "program/help.h"
#include "program/mcp_command.h"
#include "program/view_command.h"
#include "runner/run_operation.h"
#include "tarn_version.h"
#include "util/quote.h"
#include "util/strings.h"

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
    // A person is told the words name no command (with what they may have
    // meant); a pipe gets the overview, as it always has.
    if (app.output_to_terminal) {
      std::string message = "no built-in command is called " + quote(join(options.topic, " "));
      const std::vector<std::string> nearest = nearest_phrases(options.topic, known_phrases(app.commands));
      if (nearest.empty()) return Error::plain(message + "; run `tarn help` for the list");
      return Error::plain(message + "; did you mean " + quote(nearest.front()) + "? Run `tarn help` for the list");
    }
  }
  return cli::CommandOutput::of_text(help_text(app.commands, app.default_host));
}

cli::CommandResult write_version(cli::App&, const ContextPtr&, const VersionOptions&) {
  return cli::CommandOutput::of_text("tarn " TARN_VERSION "\n");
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
  // below it. A row's commands carry their own listing positions, help
  // lines and tools; those documents have orders of their own.
  static const BuiltinCommand table[] = {
      // The overview; also for an empty command line.
      {.claim = Claim::LeadingOrNothing, .words = "help|--help|-h", .commands = {cli::command<&help_command>()}},
      // The project briefing (answers its own --help).
      {.words = "context", .commands = {cli::command<&commands::context_command>()}},
      // Bounded diagnostic capture (answers its own --help).
      {.words = "diagnostics", .commands = {cli::command<&commands::diagnostics_get_command>()}, .handler = commands::diagnostics_usage},
      // The agent bootstrap (answers its own --help).
      {.words = "agent", .commands = {cli::command<&commands::agent_instructions_command>()}, .handler = commands::agent_usage},
      // The built-in usage operation (answers its own --help).
      {.words = "usage", .commands = {cli::command<&runner::usage_command>()}, .handler = runner::run_usage, .handler_dispatches = true},
      // A trailing --help or -h after command words, ahead of most commands.
      {.claim = Claim::TrailingHelp, .handler = commands::run_trailing_help},
      // Only alone or with these words; "organizations <other>" falls through to the catalog.
      {.claim = Claim::LeadingWithSubcommand,
       .words = "organizations",
       .subcommands = {"list", "current", "use"},
       .commands = {cli::command<&commands::organizations_list_command>(), cli::command<&commands::organizations_current_command>(),
                    cli::command<&commands::organizations_use_command>()},
       .handler = commands::organizations_usage},
      // The milestone registry and a project's progress.
      {.words = "achievements",
       .commands = {cli::command<&commands::achievements_list_command>(), cli::command<&commands::achievements_get_command>()},
       .when_alone = "list",
       .handler = commands::achievements_usage},
      // Durable background jobs.
      {.words = "jobs", .commands = {cli::command<&commands::jobs_get_command>()}, .handler = commands::jobs_usage},
      // Pages and cards rendered as images by the service.
      {.words = "visuals",
       .commands = {cli::command<&commands::visuals_list_command>(), cli::command<&commands::visuals_inspect_command>(),
                    cli::command<&commands::visuals_export_command>()},
       .when_alone = "list",
       .handler = commands::visuals_usage},
      // A chart drawn in the terminal; not listed, so the listing stays as it is.
      {.words = "charts show",
       .commands = {cli::command<&commands::charts_show_command>()},
       .handler = commands::run_charts_show},
      // Charts computed locally by the dashboard's chart scripts; the
      // handler opens the chart engine before it reads the words.
      {.words = "charts",
       .commands = {cli::command<&commands::charts_list_command>(), cli::command<&commands::charts_get_command>(), cli::command<&commands::charts_export_command>()},
       .handler = commands::run_charts,
       .handler_dispatches = true},
      // Always the built-in summary, never a catalog operation.
      {.words = "wishlists summary", .commands = {cli::command<&commands::wishlists_summary_command>()}},
      // One command's description.
      {.words = "schema", .commands = {cli::command<&commands::schema_command>()}},
      // Task recipes.
      {.words = "workflows", .commands = {cli::command<&commands::workflows_command>()}},
      // The command listing.
      {.words = "commands", .commands = {cli::command<&commands::commands_command>()}},
      // Shell completion scripts.
      {.words = "completion", .commands = {cli::command<&commands::completion_command>()}},
      // Notification and attention streams.
      {.words = "watch",
       .commands = {cli::command<&commands::watch_notifications_command>(), cli::command<&commands::watch_attention_command>()},
       .handler = commands::watch_other},
      // The built-in capabilities operation.
      {.words = "capabilities",
       .commands = {cli::command<&runner::capabilities_command>()},
       .handler = runner::run_capabilities,
       .handler_dispatches = true},
      // The agent protocol server; not listed, so the listing stays as it is.
      {.words = "mcp", .commands = {cli::command<&mcp_command>()}},
      // The longest prefix of the words that names a catalog operation.
      {.claim = Claim::CatalogPrefix,
       .handler = runner::run_catalog_operation,
       .help = {{HelpSection::Discovery, 34, R"(<operation> --help)"},
                {HelpSection::Discovery, 35, R"(<operation> --input request.json [--project slug] [--dry-run])"},
                {HelpSection::Discovery, 36, R"(<operation> --query name=value --format json|csv|ndjson --fields path)"}}},
      // Sign-in, after the catalog so that catalog operations under "auth" win.
      {.words = "auth",
       .commands = {cli::command<&commands::auth_login_command>(), cli::command<&commands::auth_status_command>(), cli::command<&commands::auth_refresh_command>(),
                    cli::command<&commands::auth_logout_command>()},
       .handler = commands::auth_other},
      // The read commands below are reached only by phrases the catalog does not know.
      {.words = "data", .commands = {cli::command<&commands::data_status_command>()}, .handler = commands::data_usage},
      {.words = "radar", .commands = {cli::command<&commands::radar_mentions_command>()}, .handler = commands::radar_usage},
      {.words = "steam", .commands = {cli::command<&commands::steam_traffic_command>()}, .handler = commands::steam_usage},
      {.words = "reddit", .commands = {cli::command<&commands::reddit_summary_command>()}, .handler = commands::reddit_usage},
      {.words = "socials", .commands = {cli::command<&commands::socials_recent_command>()}, .handler = commands::socials_usage},
      {.words = "timeline", .commands = {cli::command<&commands::timeline_command>()}},
      {.words = "wishlists",
       .commands = {cli::command<&commands::wishlists_history_command>(), cli::command<&commands::wishlists_geography_command>()},
       .handler = commands::wishlists_other},
      // Project selection.
      {.words = "projects",
       .commands = {cli::command<&commands::projects_list_command>(), cli::command<&commands::projects_current_command>(),
                    cli::command<&commands::projects_use_command>()},
       .handler = commands::projects_other},
      // The human view, on or off; after the catalog, which keeps its words.
      {.words = "view",
       .commands = {cli::command<&view_command>()},
       .handler = run_view},
      // The program's version.
      {.words = "version|--version", .commands = {cli::command<&version_command>()}},
  };
  return table;
}

}  // namespace tarn::program
