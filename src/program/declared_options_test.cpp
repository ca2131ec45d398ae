// The declared options of the built-in commands against every text that
// names options: the usage their parser prints names exactly the declared
// ones, and the help lines and listing usage lines of the command table
// name no option that is not.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli/option_declaration.h"
#include "commands/agent_instructions.h"
#include "commands/auth.h"
#include "commands/command_listing.h"
#include "commands/completion.h"
#include "commands/data_commands.h"
#include "commands/diagnostics/diagnostics.h"
#include "commands/organizations.h"
#include "commands/schema.h"
#include "commands/visuals.h"
#include "commands/watch.h"
#include "commands/workflows.h"
#include "mcp/server_options.h"
#include "program/builtin_commands.h"
#include "program/mcp_command.h"
#include "runner/run_operation.h"
#include "testing/command_fixture.h"
#include "util/strings.h"

namespace tarn::program {
namespace {

// The declared options, without the positional words.
std::set<std::string> declared(const std::vector<cli::OptionSpec>& specs) {
  std::set<std::string> names;
  for (const cli::OptionSpec& spec : specs) {
    if (!spec.positional) names.emplace(spec.name);
  }
  return names;
}

// Taken from any command line, before the command sees its words.
const std::set<std::string> kGlobalOptions{"host"};

std::set<std::string> named_in(const std::string& text, const std::regex& pattern) {
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1].str());
  }
  return names;
}

struct DataCommandCase {
  std::string command;  // as the help lines begin
  cli::CommandHandler handler;  // null: no option parser that answers --help
  std::vector<std::string> words;  // handed to the handler before --help
  std::vector<cli::OptionSpec> specs;
  bool documented = true;  // has a help line or a listing entry
};

std::vector<DataCommandCase> data_command_cases() {
  using namespace commands;
  return {
      {"wishlists history", run_wishlists, {"history"}, cli::option_specs(wishlists_history_command().options)},
      {"wishlists geography", run_wishlists, {"geography"}, cli::option_specs(wishlists_geography_command().options)},
      {"steam traffic", run_steam, {"traffic"}, cli::option_specs(steam_traffic_command().options)},
      {"socials recent", run_socials, {"recent"}, cli::option_specs(socials_recent_command().options)},
      {"radar mentions", run_radar, {"mentions"}, cli::option_specs(radar_mentions_command().options)},
      {"timeline", run_timeline, {}, cli::option_specs(timeline_command().options)},
      {"data status", run_data, {"status"}, cli::option_specs(data_status_command().options)},
      {"reddit summary", run_reddit, {"summary"}, cli::option_specs(reddit_summary_command().options)},
  };
}

std::vector<DataCommandCase> converted_command_cases() {
  using namespace commands;
  auto specs = [](const auto& command) { return cli::option_specs(command.options); };
  return {
      {"organizations list", nullptr, {}, specs(organizations_list_command())},
      {"organizations current", nullptr, {}, specs(organizations_current_command())},
      {"organizations use", nullptr, {}, specs(organizations_use_command())},
      {"visuals list", nullptr, {}, specs(visuals_list_command())},
      {"visuals inspect", run_visuals, {"inspect", "overview"}, specs(visuals_inspect_command())},
      {"visuals export", run_visuals, {"export", "overview"}, specs(visuals_export_command())},
      {"auth login", run_auth, {"login"}, specs(auth_login_command())},
      {"auth status", run_auth, {"status"}, specs(auth_status_command())},
      {"auth refresh", nullptr, {}, specs(auth_refresh_command())},
      {"auth logout", run_auth, {"logout"}, specs(auth_logout_command())},
      {"diagnostics get", run_diagnostics, {"get"}, specs(diagnostics_get_command())},
      {"watch notifications", run_watch, {"notifications"}, specs(watch_notifications_command())},
      {"watch attention", run_watch, {"attention"}, specs(watch_attention_command())},
      {"agent instructions", nullptr, {}, specs(agent_instructions_command())},
      {"schema", nullptr, {}, specs(schema_command())},
      {"workflows", nullptr, {}, specs(workflows_command())},
      {"commands", nullptr, {}, specs(commands_command())},
      {"completion", nullptr, {}, specs(completion_command())},
      {"usage", nullptr, {}, specs(runner::usage_command())},
      {"capabilities", nullptr, {}, specs(runner::capabilities_command())},
      {"mcp", run_mcp, {}, specs(mcp_command()), false},
  };
}

std::vector<DataCommandCase> all_cases() {
  std::vector<DataCommandCase> cases = data_command_cases();
  for (DataCommandCase& c : converted_command_cases()) cases.push_back(std::move(c));
  return cases;
}

TEST(DeclaredOptions, TheParserUsageNamesExactlyTheDeclaredOptions) {
  for (const DataCommandCase& c : all_cases()) {
    if (c.handler == nullptr) continue;
    testing::CommandFixture fixture;
    std::vector<std::string> words = c.words;
    words.push_back("--help");
    Error error = c.handler(fixture.app, fixture.ctx, words);
    ASSERT_TRUE(error.is(ErrorKind::HelpRequested)) << c.command;
    EXPECT_EQ(named_in(fixture.err.text(), std::regex(R"(\n  -([a-z-]+))")), declared(c.specs)) << c.command;
  }
}

TEST(DeclaredOptions, HelpAndListingLinesNameOnlyDeclaredOptions) {
  const std::regex option(R"(--([a-z-]+))");
  for (const DataCommandCase& c : all_cases()) {
    bool found = false;
    auto check = [&](const std::string& text) {
      found = true;
      for (const std::string& name : named_in(text, option)) {
        EXPECT_EQ(declared(c.specs).count(name) + kGlobalOptions.count(name), 1u) << c.command << ": --" << name;
      }
    };
    for (const cli::BuiltinCommand& row : builtin_commands()) {
      for (const cli::BuiltinCommand::HelpLine& line : row.help) {
        const std::string text(line.text);
        if (starts_with(text, c.command + " ") || text == c.command) check(text);
      }
      for (const cli::BuiltinCommand::Listing& entry : row.listed) {
        if (entry.command == c.command) check(std::string(entry.usage));
      }
    }
    EXPECT_EQ(found, c.documented) << c.command;
  }
}

}  // namespace
}  // namespace tarn::program
