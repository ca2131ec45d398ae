// Discovery for people and agents: the command listing and its filters,
// single-command descriptions (schema and a trailing --help), workflows,
// the agent bootstrap and the completion scripts' contents.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "catalog/catalog.h"
#include "program/builtin_commands.h"
#include "json/encode.h"
#include "json/parse.h"
#include "support/build_paths.h"
#include "tarn_runner.h"

namespace tarn::e2e {
namespace {

std::string golden(const std::string& name) {
  return read_text(std::string(TARN_SOURCE_DIR) + "/tests/e2e/testdata/" + name);
}

std::string envelope_for(const std::string& message) {
  std::string quoted;
  json::append_string(quoted, message, true);
  return "{\"contract\":\"tarn.commands.v1\",\"error\":{\"code\":\"command_failed\",\"message\":" + quoted +
         ",\"retryable\":false}}\n";
}

json::Value parsed(const Outcome& o) {
  Result<json::Value> v = json::parse(o.out);
  EXPECT_TRUE(v.ok()) << o.out.substr(0, 200);
  return v.ok() ? *v : json::Value();
}

std::vector<std::string> listed_ids(const Outcome& o) {
  std::vector<std::string> ids;
  json::Value doc = parsed(o);
  const json::Value* ops = doc.find("operations");
  if (ops == nullptr || !ops->is_array()) return ids;
  for (const json::Value& op : ops->as_array()) ids.emplace_back(op.find("id")->as_string());
  return ids;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// The built-in command words in table order, then the catalog's in id order.
std::vector<std::string> expected_phrases() {
  std::vector<std::string> phrases;
  for (const auto* row : cli::listed_commands(program::builtin_commands())) phrases.emplace_back(row->command);
  for (const catalog::Operation& op : catalog::All()) phrases.push_back(op.command);
  return phrases;
}

// The listing as the JSON encoder writes it, for the given entries.
std::string expected_listing(json::Array operations) {
  json::Array flags;
  for (const char* f : {"--project", "--input file|-", "--query name=value", "--set field=JSON", "--dry-run",
                        "--format json|csv|ndjson", "--fields path", "--output file", "--timeout duration",
                        "--no-input"}) {
    flags.emplace_back(f);
  }
  return json::indented(json::Object{{"common_flags", std::move(flags)},
                                     {"contract", "tarn.commands.v1"},
                                     {"operations", std::move(operations)},
                                     {"schema_command", "tarn schema <operation-id>"}});
}

TEST(Discovery, ListingHoldsBuiltInRowsThenCatalogSummaries) {
  Tarn tarn;
  Outcome o = tarn.run({"commands"});
  ASSERT_EQ(o.status, 0) << o.err;
  json::Array operations;
  for (const auto* row : cli::listed_commands(program::builtin_commands())) operations.push_back(row->to_json());
  for (const catalog::Operation& op : catalog::All()) operations.push_back(op.summary_json());
  EXPECT_EQ(operations.size(), 410u);
  EXPECT_EQ(o.out, expected_listing(std::move(operations)));
  EXPECT_EQ(tarn.run({"commands", "list", "--json"}).out, o.out);

  // The exact form of built-in records and of the listing's own keys.
  EXPECT_EQ(tarn.run({"commands", "--prefix", "auth"}).out, golden("commands_prefix_auth.json"));
  // Nothing listed is an empty list, not an error.
  Outcome none = tarn.run({"commands", "--prefix", "no-such-area"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, expected_listing({}));
}

TEST(Discovery, FullListingWritesCatalogOperationsAsRecords) {
  Tarn tarn;
  Outcome o = tarn.run({"commands", "--full", "--prefix", "wishlists"});
  ASSERT_EQ(o.status, 0) << o.err;
  json::Array operations;
  for (const auto* row : cli::listed_commands(program::builtin_commands())) {
    if (row->id.starts_with("wishlists")) operations.push_back(row->to_json());
  }
  for (const catalog::Operation& op : catalog::All()) {
    if (op.id.starts_with("wishlists")) operations.push_back(op.to_json());
  }
  EXPECT_GT(operations.size(), 2u);
  EXPECT_EQ(o.out, expected_listing(std::move(operations)));
  EXPECT_NE(o.out.find("\"input_schema\""), std::string::npos);
}

struct FilterCase {
  std::vector<std::string> args;
  std::vector<std::string> ids;
};

TEST(Discovery, FiltersNarrowTheListing) {
  const FilterCase cases[] = {
      {{"commands", "--prefix", "auth"}, {"auth.login", "auth.status", "auth.refresh", "auth.logout"}},
      {{"commands", "--effect", "identity"}, {"auth.login", "auth.refresh", "auth.logout", "organizations.use"}},
      {{"commands", "--effect", "local"}, {"agent.instructions", "projects.use", "completion"}},
      {{"commands", "--prefix", "wishlists series"}, {"wishlists.series.get"}},
      {{"commands", "--prefix", "wishlists.series"}, {"wishlists.series.get"}},
      {{"commands", "--json", "--prefix", "wishlists series", "list", "--json"}, {"wishlists.series.get"}},
      // A repeated option replaces the earlier value.
      {{"commands", "--prefix", "auth", "--prefix", "watch"}, {"watch.notifications", "watch.attention"}},
      {{"commands", "--effect", "read", "--prefix", "auth", "--effect", "identity"},
       {"auth.login", "auth.refresh", "auth.logout"}},
      {{"commands", "--effect", "Identity"}, {}},
      {{"commands", "--prefix", "no-such-area"}, {}},
      // A trailing --help on words that name no operation lists that prefix.
      {{"projects", "list", "--help"}, {"projects.list"}},
      {{"auth", "login", "-h"}, {"auth.login"}},
      {{"wishlists", "history", "--help"}, {}},
      {{"commands", "--help"}, {}},
  };
  Tarn tarn;
  for (const FilterCase& c : cases) {
    Outcome o = tarn.run(c.args);
    EXPECT_EQ(o.status, 0) << c.args[1] << o.err;
    EXPECT_EQ(listed_ids(o), c.ids) << testing::PrintToString(c.args);
  }
}

TEST(Discovery, ExternalEffectListsOnlyCatalogOperations) {
  Tarn tarn;
  Outcome o = tarn.run({"commands", "--effect", "external"});
  ASSERT_EQ(o.status, 0);
  std::vector<std::string> expected;
  for (const catalog::Operation& op : catalog::All()) {
    if (op.effect == "external") expected.push_back(op.id);
  }
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(listed_ids(o), expected);
}

TEST(Discovery, SchemaDescribesBuiltInCommandsAndOperations) {
  Tarn tarn;
  Outcome login = tarn.run({"schema", "auth", "login"});
  EXPECT_EQ(login.status, 0);
  EXPECT_EQ(login.out,
            "{\n"
            "  \"id\": \"auth.login\",\n"
            "  \"command\": \"auth login\",\n"
            "  \"effect\": \"identity\",\n"
            "  \"usage\": \"tarn auth login [--host URL]\",\n"
            "  \"description\": \"Browser-approved device login; credentials stay in the local secure store\"\n"
            "}\n");
  EXPECT_EQ(tarn.run({"schema", "--json", "auth", "--json", "login"}).out, login.out);
  EXPECT_EQ(tarn.run({"schema", "auth.login"}).out, login.out);

  const std::string series = json::indented(catalog::Find("wishlists.series.get")->to_json());
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"schema", "wishlists", "series", "get", "--json"},
           {"schema", "wishlists.series.get"},
           {"wishlists", "series", "get", "--help"},
           {"wishlists.series.get", "-h"}}) {
    Outcome o = tarn.run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, series) << testing::PrintToString(args);
  }

  // Found by its alias.
  Outcome refresh = tarn.run({"schema", "refresh", "create"});
  EXPECT_EQ(refresh.status, 0);
  EXPECT_EQ(parsed(refresh).find("id")->as_string(), "refresh");

  Outcome create = tarn.run({"publishing", "publications", "create", "--help"});
  EXPECT_EQ(create.status, 0);
  EXPECT_EQ(create.out, tarn.run({"schema", "publishing.publications.create"}).out);
  EXPECT_EQ(parsed(create).find("id")->as_string(), "publishing.publications.create");
}

TEST(Discovery, WorkflowsListAndRecipes) {
  Tarn tarn;
  Outcome list = tarn.run({"workflows"});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out, golden("workflows_list.json"));
  EXPECT_EQ(tarn.run({"workflows", "list"}).out, list.out);

  EXPECT_EQ(tarn.run({"workflows", "publishing"}).out, golden("workflow_publishing.json"));
  EXPECT_EQ(tarn.run({"workflows", "Publishing"}).out, golden("workflow_publishing.json"));

  Outcome quill = tarn.run({"workflows", "QUILL"});
  EXPECT_EQ(quill.status, 0);
  EXPECT_EQ(parsed(quill).find("workflow")->find("id")->as_string(), "quill");

  Outcome connections = tarn.run({"workflows", "connections"});
  json::Value recipe = *parsed(connections).find("workflow");
  EXPECT_EQ(recipe.find("steps")->as_array().size(), 2u);
  EXPECT_FALSE(recipe.find("recovery")->as_string().empty());
}

TEST(Discovery, AgentInstructionsPrintTheBootstrap) {
  Tarn tarn;
  Outcome o = tarn.run({"agent", "instructions"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, golden("agent_instructions.md"));
  EXPECT_EQ(o.out.rfind("---\n", 0), 0u);
  EXPECT_TRUE(o.out.ends_with("Never expose credentials.\n"));
  EXPECT_TRUE(o.err.empty());
}

struct ErrorCase {
  std::vector<std::string> args;
  std::string message;
};

TEST(Discovery, UsageAndLookupErrorsEndInTheEnvelope) {
  const ErrorCase cases[] = {
      {{"commands", "--prefix"}, "--prefix requires a value"},
      {{"commands", "--effect", "read", "--effect"}, "--effect requires a value"},
      {{"commands", "--verbose"}, "unknown commands option --verbose"},
      {{"commands", "--prefix=auth"}, "unknown commands option --prefix=auth"},
      {{"commands", "List"}, "unknown commands option List"},
      {{"schema"}, "unknown operation; run tarn commands"},
      {{"schema", "--json"}, "unknown operation; run tarn commands"},
      {{"schema", "no", "such", "thing"}, "unknown operation; run tarn commands"},
      {{"workflows", "List"}, "unknown workflow \"List\"; run tarn workflows"},
      {{"workflows", "publishing", "extra"}, "usage: tarn workflows [list|id]"},
      {{"agent"}, "usage: tarn agent instructions"},
      {{"agent", "instructions", "now"}, "usage: tarn agent instructions"},
      // The agent command comes before the trailing --help and answers it itself.
      {{"agent", "--help"}, "usage: tarn agent instructions"},
      {{"completion"}, "usage: tarn completion bash|zsh|fish"},
      {{"completion", "bash", "zsh"}, "usage: tarn completion bash|zsh|fish"},
      {{"completion", "Bash"}, "supported shells: bash, zsh, fish"},
  };
  Tarn tarn;
  for (const ErrorCase& c : cases) {
    Outcome o = tarn.run(c.args);
    EXPECT_EQ(o.status, 1) << testing::PrintToString(c.args);
    EXPECT_EQ(o.out, "") << testing::PrintToString(c.args);
    EXPECT_EQ(o.err, envelope_for(c.message)) << testing::PrintToString(c.args);
  }
}

TEST(Discovery, WriteFailuresAreReported) {
  // A completion script cut short by a full disk must not look like success.
  for (const char* command : {"completion bash", "agent instructions", "commands", "workflows"}) {
    Tarn tarn;
    Invocation inv;
    inv.args = {"-c", std::string("exec \"$0\" ") + command + " >/dev/full", TARN_BINARY};
    inv.env = {{"TARN_CONFIG_DIR", tarn.config_dir()}};
    Outcome o = run_program("/bin/sh", inv);
    EXPECT_EQ(o.status, 1) << command;
    EXPECT_EQ(o.err, envelope_for("write: no space left on device")) << command;
  }
}

TEST(Discovery, CompletionScriptsEmbedEveryPhrase) {
  Tarn tarn;
  const std::vector<std::string> phrases = expected_phrases();
  ASSERT_EQ(phrases.size(), 410u);

  std::vector<std::string> zsh = lines_of(tarn.run({"completion", "zsh"}).out);
  ASSERT_EQ(zsh.size(), phrases.size() + 4);
  EXPECT_EQ(zsh[0], "#compdef tarn");
  EXPECT_EQ(zsh[1], "_tarn() { local -a commands; commands=(");
  for (std::size_t i = 0; i < phrases.size(); ++i) EXPECT_EQ(zsh[2 + i], "'" + phrases[i] + "'");
  EXPECT_EQ(zsh[zsh.size() - 2].rfind(");", 0), 0u);
  EXPECT_EQ(zsh.back(), "compdef _tarn tarn");

  std::vector<std::string> bash = lines_of(tarn.run({"completion", "bash"}).out);
  ASSERT_EQ(bash.size(), phrases.size() + 4);
  EXPECT_EQ(bash[0],
            R"(_tarn_complete() { local prefix="${COMP_WORDS[*]:1:$COMP_CWORD}"; COMPREPLY=(); while IFS= read -r command; do if [[ "$command" == "$prefix"* ]]; then local rest="${command#"${COMP_WORDS[*]:1:$((COMP_CWORD-1))}"}"; rest="${rest# }"; COMPREPLY+=("${rest%% *}"); fi; done <<'TARN_COMMANDS')");
  for (std::size_t i = 0; i < phrases.size(); ++i) EXPECT_EQ(bash[1 + i], phrases[i]);
  EXPECT_EQ(bash[phrases.size() + 1], "TARN_COMMANDS");
  EXPECT_EQ(bash[phrases.size() + 2], "}");
  EXPECT_EQ(bash.back(), "complete -F _tarn_complete tarn");

  const std::string fish = tarn.run({"completion", "fish"}).out;
  for (const char* line : {"complete -c tarn -f -n '__fish_use_subcommand' -a 'wishlists'\n",
                           "complete -c tarn -f -n '__fish_seen_subcommand_from wishlists' -a 'series'\n",
                           "complete -c tarn -f -n '__fish_seen_subcommand_from series' -a 'get'\n",
                           "complete -c tarn -f -n '__fish_use_subcommand' -a 'reddit-csv'\n",
                           "complete -c tarn -f -n '__fish_seen_subcommand_from reddit-csv' -a 'refresh'\n"}) {
    EXPECT_NE(fish.find(line), std::string::npos) << line;
  }
  // One line per word of every phrase, repeats included.
  std::size_t words = 0;
  for (const std::string& phrase : phrases) words += 1 + static_cast<std::size_t>(std::count(phrase.begin(), phrase.end(), ' '));
  EXPECT_EQ(lines_of(fish).size(), words);
}

}  // namespace
}  // namespace tarn::e2e
