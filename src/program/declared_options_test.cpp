// The declared options of the data commands against every text that names
// options: the usage their parser prints names exactly the declared ones,
// and the help lines of the command table name no option that is not.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli/option_declaration.h"
#include "commands/data_commands.h"
#include "program/builtin_commands.h"
#include "testing/command_fixture.h"
#include "util/strings.h"

namespace tarn::program {
namespace {

std::set<std::string> declared(const std::vector<cli::OptionSpec>& specs) {
  std::set<std::string> names;
  for (const cli::OptionSpec& spec : specs) names.emplace(spec.name);
  return names;
}

std::set<std::string> named_in(const std::string& text, const std::regex& pattern) {
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1].str());
  }
  return names;
}

struct DataCommandCase {
  std::string command;  // as the help lines begin
  cli::CommandHandler handler;
  std::vector<std::string> words;  // handed to the handler before --help
  std::vector<cli::OptionSpec> specs;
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

TEST(DeclaredOptions, TheParserUsageNamesExactlyTheDeclaredOptions) {
  for (const DataCommandCase& c : data_command_cases()) {
    testing::CommandFixture fixture;
    std::vector<std::string> words = c.words;
    words.push_back("--help");
    Error error = c.handler(fixture.app, fixture.ctx, words);
    ASSERT_TRUE(error.is(ErrorKind::HelpRequested)) << c.command;
    EXPECT_EQ(named_in(fixture.err.text(), std::regex(R"(\n  -([a-z-]+))")), declared(c.specs)) << c.command;
  }
}

TEST(DeclaredOptions, HelpLinesNameOnlyDeclaredOptions) {
  const std::regex option(R"(--([a-z-]+))");
  for (const DataCommandCase& c : data_command_cases()) {
    bool found = false;
    for (const cli::BuiltinCommand& row : builtin_commands()) {
      for (const cli::BuiltinCommand::HelpLine& line : row.help) {
        const std::string text(line.text);
        if (!starts_with(text, c.command + " ") && text != c.command) continue;
        found = true;
        for (const std::string& name : named_in(text, option)) {
          EXPECT_EQ(declared(c.specs).count(name), 1u) << c.command << ": --" << name;
        }
      }
    }
    EXPECT_TRUE(found) << c.command;
  }
}

}  // namespace
}  // namespace tarn::program
