/*
 * Tests that the tool-facing workflows, agent instructions, server instructions and prompts follow
 * the command line's recipes and speak only in tools. The first test pairs tool_workflows() with
 * commands::workflows() by index and checks every named tool against offered_tools. The second
 * renders each prompt and scans its text.
 */
#include "mcp/tool_workflows.h"

#include <gtest/gtest.h>

#include <set>

#include "catalog/catalog.h"
#include "commands/discovery/workflows.h"
#include "mcp/guidance.h"
#include "mcp/server.h"
#include "program/builtin_commands.h"

namespace tarn::mcp {
namespace {

// Command-line syntax a model calling tools cannot use.
void expect_no_command_line(std::string_view text, const std::string& where) {
  // Each "--" found is judged by the character after it, and the search resumes two past it.
  // "--project" fails, while "-- " and "---" pass, and a "--" at the very end is treated as
  // followed by a space.
  for (std::size_t at = text.find("--"); at != std::string_view::npos; at = text.find("--", at + 2)) {
    const char next = at + 2 < text.size() ? text[at + 2] : ' ';
    EXPECT_FALSE(next >= 'a' && next <= 'z') << where << ": an option in " << text.substr(at, 20);
  }
  // Case-sensitive, so "Tarn enforces" in prose passes while "tarn help" would not.
  EXPECT_EQ(text.find("tarn "), std::string_view::npos) << where << ": " << text;
  EXPECT_EQ(text.find("`"), std::string_view::npos) << where << ": " << text;
}

TEST(ToolWorkflows, TellTheCommandLinesRecipesInToolsThatExist) {
  ServerOptions everything;
  everything.allow_writes = true;
  everything.allow_external = true;
  std::set<std::string> tools;
  // Both options are enabled so that the set holds every tool offered under those two flags.
  for (const Tool& t : offered_tools(everything, program::builtin_commands())) tools.insert(t.name);

  const std::vector<commands::Workflow> cli = commands::workflows();
  const std::vector<ToolWorkflow> told = tool_workflows();
  ASSERT_EQ(told.size(), cli.size());
  for (std::size_t i = 0; i < cli.size(); ++i) {
    const ToolWorkflow& w = told[i];
    EXPECT_EQ(w.id, cli[i].id);
    EXPECT_EQ(w.steps.size(), cli[i].steps.size()) << w.id;
    EXPECT_FALSE(w.recovery.empty()) << w.id;
    expect_no_command_line(w.recovery, w.id);
    for (const ToolStep& step : w.steps) {
      expect_no_command_line(step.instruction, w.id);
      EXPECT_FALSE(step.tools.empty()) << w.id << ": " << step.instruction;
      for (const std::string& entry : step.tools) {
        ToolUse use = tool_use(entry);
        // The count is 1 exactly when the name is in the set. For catalog_call entries, the
        // operation must also be one the catalog finds.
        EXPECT_EQ(tools.count(use.tool), 1u) << w.id << ": " << entry;
        if (use.tool == "catalog_call") {
          EXPECT_TRUE(catalog::Find(use.operation)) << w.id << ": " << entry;
        }
      }
    }
  }
}

TEST(ToolWorkflows, InstructionsAndPromptsSpeakInTools) {
  expect_no_command_line(tool_agent_instructions(), "agent instructions");
  // Server instructions are built for both settings of allow_writes, and each is scanned.
  for (bool writes : {false, true}) {
    ServerOptions options;
    options.allow_writes = writes;
    expect_no_command_line(server_instructions(options), "server instructions");
  }
  for (const commands::Workflow& w : commands::workflows()) {
    std::string problem;
    auto prompt = get_prompt(w.id, json::Object(), &problem);
    ASSERT_TRUE(prompt) << w.id;
    // Takes the text content of the first message of a prompt requested with no arguments.
    const std::string text(prompt->find("messages")->as_array()[0].find("content")->find("text")->as_string());
    expect_no_command_line(text, "prompt " + w.id);
    EXPECT_NE(text.find("Tools: "), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace tarn::mcp
