// Every declared command against the texts that name its options: the
// usage its parser prints names exactly the declared options, and the help
// lines and listing usages of the command table name none that is not
// declared. A command declared in the table but missing here fails too.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "charts/host.h"
#include "cli/option_declaration.h"
#include "commands/achievements/achievements.h"
#include "commands/agent/instructions.h"
#include "commands/auth/auth.h"
#include "commands/charts/chart_options.h"
#include "commands/discovery/command_listing.h"
#include "commands/discovery/completion.h"
#include "commands/context/context.h"
#include "commands/data/data.h"
#include "commands/diagnostics/diagnostics.h"
#include "commands/jobs/jobs.h"
#include "commands/organizations/organizations.h"
#include "commands/projects/projects.h"
#include "commands/radar/radar.h"
#include "commands/reddit/reddit.h"
#include "commands/discovery/schema.h"
#include "commands/socials/socials.h"
#include "commands/steam/steam.h"
#include "commands/timeline/timeline.h"
#include "commands/visuals/visuals.h"
#include "commands/watch/watch.h"
#include "commands/wishlists/summary.h"
#include "commands/wishlists/wishlists.h"
#include "commands/discovery/workflows.h"
#include "json/parse.h"
#include "program/builtin_commands.h"
#include "program/mcp_command.h"
#include "testing/command_fixture.h"
#include "util/strings.h"
#include "testing/group_runner.h"

namespace tarn::program {
namespace {

using testing::run_wishlists;
using testing::run_steam;
using testing::run_socials;
using testing::run_radar;
using testing::run_timeline;
using testing::run_data;
using testing::run_reddit;
using testing::run_achievements;
using testing::run_jobs;
using testing::run_visuals;
using testing::run_diagnostics;
using testing::run_watch;
using testing::run_mcp;
using testing::run_auth;
using testing::run_briefing;
using testing::run_wishlist_summary;

// Collects the first capture group of every match; the set drops repeats and sorts, so it compares
// directly with declared_options.
std::set<std::string> named_in(const std::string& text, const std::regex& pattern) {
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1].str());
  }
  return names;
}

// The options a command line takes: the declared ones less its positional words.
std::set<std::string> declared_options(const cli::CommandDescription& command) {
  std::set<std::string> names;
  for (const cli::OptionSpec& spec : command.options) {
    // Positional words are left out because both checks below look only for dashed names.
    if (!spec.positional) names.emplace(spec.name);
  }
  return names;
}

std::vector<cli::CommandDescription> every_declared_command() {
  std::vector<cli::CommandDescription> all;
  // Walks every command all_commands finds in the built-in table, so a command added there is
  // checked without changing this test.
  for (const cli::Command* command : cli::all_commands(builtin_commands())) all.push_back(cli::describe(*command));
  return all;
}

// Options every command line may carry: the front end takes them first.
const std::set<std::string> kGlobalOptions{"host"};

// How to make a command's parser print its usage: what it writes to the
// error stream when asked for --help. None for a command whose --help is
// answered elsewhere (the trailing-help row), so only its help lines are
// checked.
struct UsageCase {
  // Matched against a command's declared phrase; each command with options needs a case.
  std::string phrase;
  // Null when the parser's usage is not checked for this phrase.
  std::function<Error(testing::CommandFixture&)> ask_help;
};

UsageCase no_usage_case(std::string phrase) { return {std::move(phrase), nullptr}; }

UsageCase handler_case(std::string phrase, cli::CommandHandler handler, std::vector<std::string> words) {
  // --help goes last, after the words that pick the sub-command (and, for "jobs get", a job id).
  words.push_back("--help");
  // Words are captured by value, so each call runs the handler with the given fixture's app and
  // context.
  return {std::move(phrase), [handler, words](testing::CommandFixture& f) { return handler(f.app, f.ctx, words); }};
}

// The chart commands parse against the chart definitions; one is enough.
UsageCase chart_case(std::string phrase, std::string sub) {
  return {std::move(phrase), [sub](testing::CommandFixture& f) -> Error {
            // One definition with id "c" lets the parser accept "c" as the chart before --help.
            charts::Definition chart;
            chart.id = "c";
            auto parsed = commands::parse_chart_options({sub, "c", "--help"}, {chart}, f.err);
            // A parse that succeeds returns no error, which the HelpRequested check then reports
            // as a failure.
            return parsed ? Error() : parsed.error();
          }};
}

std::vector<UsageCase> usage_cases() {
  using namespace commands;
  return {
      handler_case("wishlists history", run_wishlists, {"history"}),
      handler_case("wishlists geography", run_wishlists, {"geography"}),
      handler_case("steam traffic", run_steam, {"traffic"}),
      handler_case("socials recent", run_socials, {"recent"}),
      handler_case("radar mentions", run_radar, {"mentions"}),
      handler_case("timeline", run_timeline, {}),
      handler_case("data status", run_data, {"status"}),
      handler_case("reddit summary", run_reddit, {"summary"}),
      handler_case("context", run_briefing, {}),
      handler_case("wishlists summary", run_wishlist_summary, {}),
      handler_case("achievements get", run_achievements, {"get"}),
      handler_case("jobs get", run_jobs, {"get", "job-1"}),
      chart_case("charts get", "get"),
      chart_case("charts export", "export"),
      chart_case("charts show", "get"),  // draws what charts get computes
      no_usage_case("organizations use"),
      handler_case("visuals inspect", run_visuals, {"inspect", "overview"}),
      handler_case("visuals export", run_visuals, {"export", "overview"}),
      handler_case("auth login", run_auth, {"login"}),
      handler_case("auth status", run_auth, {"status"}),
      no_usage_case("auth refresh"),
      handler_case("auth logout", run_auth, {"logout"}),
      handler_case("diagnostics get", run_diagnostics, {"get"}),
      handler_case("watch notifications", run_watch, {"notifications"}),
      handler_case("watch attention", run_watch, {"attention"}),
      no_usage_case("schema"),
      no_usage_case("workflows"),
      no_usage_case("commands"),
      no_usage_case("completion"),
      no_usage_case("usage"),
      no_usage_case("capabilities"),
      handler_case("mcp", run_mcp, {}),
  };
}

// Commands without options print no usage of their own.
bool takes_options(const cli::CommandDescription& command) { return !declared_options(command).empty(); }

TEST(DeclaredOptions, TheParserUsageNamesExactlyTheDeclaredOptions) {
  const std::vector<UsageCase> cases = usage_cases();
  for (const cli::CommandDescription& command : every_declared_command()) {
    // Commands with no non-positional option print no usage of their own and need no case.
    if (!takes_options(command)) continue;
    const UsageCase* found = nullptr;
    for (const UsageCase& c : cases) {
      // No break: if a phrase appeared twice, the later case would be used.
      if (c.phrase == command.phrase) found = &c;
    }
    ASSERT_NE(found, nullptr) << "no usage case for " << command.phrase;
    // A case without ask_help only marks the command as covered; its usage is not checked.
    if (!found->ask_help) continue;
    // A fresh fixture per command keeps one parser's usage out of the next one's error text.
    testing::CommandFixture fixture;
    Error error = found->ask_help(fixture);
    // Asking for --help must end the parse with HelpRequested, the usage written to the fixture's
    // error stream.
    ASSERT_TRUE(error.is(ErrorKind::HelpRequested)) << command.phrase;
    // Option lines start a new line with two blanks and one dash; equality fails on an extra or a
    // missing option alike.
    EXPECT_EQ(named_in(fixture.err.text(), std::regex(R"(\n  -([a-z-]+))")), declared_options(command))
        << command.phrase;
  }
}

TEST(DeclaredOptions, HelpLinesAndListingsNameOnlyDeclaredOptions) {
  const std::regex option(R"(--([a-z-]+))");
  for (const cli::CommandDescription& command : every_declared_command()) {
    const std::string phrase(command.phrase);
    // Texts come from every row, not only the declaring one; the phrase filter below keeps those
    // that concern this command.
    std::vector<std::string> texts;
    for (const cli::BuiltinCommand& row : builtin_commands()) {
      for (const cli::HelpLine* line : cli::help_lines(row)) texts.emplace_back(line->text);
      for (const cli::Command& listed : row.commands) {
        for (const cli::Listing& entry : listed.facts().listed) {
          // A listing's usage is a whole line, so its "tarn " prefix is cut before comparing
          // phrases.
          texts.push_back(std::string(entry.usage).substr(std::string_view("tarn ").size()));
        }
      }
    }
    for (const std::string& text : texts) {
      // The text must be the phrase or begin with it and a blank: "wishlists history --days 7" is
      // checked for "wishlists history", "wishlists historyx --days 7" is not.
      if (!starts_with(text, phrase + " ") && text != phrase) continue;
      for (const std::string& name : named_in(text, option)) {
        // The sum is 1 only when the name is declared or global but not both: an undeclared option
        // counts 0, a declared "--host" counts 2.
        EXPECT_EQ(declared_options(command).count(name) + kGlobalOptions.count(name), 1u)
            << phrase << ": --" << name << " in " << text;
      }
    }
  }
}

TEST(DeclaredOptions, ToolArgumentsDecodeIntoTheRecordWithTheirTypesChecked) {
  // decode_arguments fills the options record of "socials recent" from a JSON object through its
  // declared option table and returns a problem message, or nothing when accepted.
  const auto& table = commands::socials_recent_command().options;
  struct DecodeCase {
    const char* arguments;
    const char* problem;  // empty when accepted
  };
  // Strings or fractions for an integer, a number for a string, and an undeclared name are each
  // refused with a message naming the argument.
  const DecodeCase cases[] = {
      {R"({})", ""},
      {R"({"project":"p","days":30,"platform":"x,youtube","limit":5})", ""},
      {R"({"days":"30"})", R"(argument "days" must be an integer)"},
      {R"({"days":2.5})", R"(argument "days" must be an integer)"},
      {R"({"project":7})", R"(argument "project" must be a string)"},
      {R"({"output":"/tmp/x"})", R"(unknown argument "output")"},
  };
  for (const DecodeCase& c : cases) {
    auto arguments = json::parse(c.arguments);
    ASSERT_TRUE(arguments) << c.arguments;
    commands::SocialsOptions options;
    auto problem = cli::decode_arguments(table, arguments->as_object(), options);
    EXPECT_EQ(problem.value_or(""), c.problem) << c.arguments;
    // Only the empty object leaves every field at its declared default, so only then are defaults
    // checked.
    if (!problem && std::string(c.arguments) == "{}") {
      EXPECT_EQ(options.range.days, 7);  // the declared defaults
      EXPECT_EQ(options.limit, 50);
    }
  }
  // A positional word is an argument like any other; an option the command
  // line alone takes (a file, the terminal's format) is none.
  commands::JobsOptions job;
  // The positional id is given by name, and the timeout as the text "30s".
  auto arguments = json::parse(R"({"id":"j-1","kind":"quill","wait":true,"timeout":"30s"})");
  // Accepted: id set, wait true, timeout 30 seconds, and interval at its default of 2 seconds
  // since it was not given.
  ASSERT_FALSE(cli::decode_arguments(commands::jobs_get_command().options, arguments->as_object(), job));
  EXPECT_EQ(job.id, "j-1");
  EXPECT_TRUE(job.wait);
  EXPECT_EQ(job.timeout, std::chrono::seconds(30));
  EXPECT_EQ(job.interval, std::chrono::seconds(2));
  // The same record is reused; without "kind" the decode reports it as required.
  auto missing = json::parse(R"({"id":"j-1"})");
  EXPECT_EQ(cli::decode_arguments(commands::jobs_get_command().options, missing->as_object(), job).value_or(""),
            R"(argument "kind" is required)");
  auto json_flag = json::parse(R"({"id":"j-1","kind":"quill","json":false})");
  // "json", an option only the command line takes, is refused like any undeclared name.
  EXPECT_EQ(cli::decode_arguments(commands::jobs_get_command().options, json_flag->as_object(), job).value_or(""),
            R"(unknown argument "json")");
}

}  // namespace
}  // namespace tarn::program
