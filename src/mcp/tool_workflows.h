// The workflows as an agent host's model reads them: the same recipes as
// `tarn workflows` (same ids, goals and steps, in the same order), told in
// tools and arguments instead of command lines. The command line's texts
// stay its own; these are what the server's prompts and workflow
// resources send.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace tarn::mcp {

struct ToolStep {
  std::string instruction;
  // The tools the step uses: a tool's name, or "catalog_call:<operation id>".
  std::vector<std::string> tools;
};

struct ToolWorkflow {
  std::string id;
  std::vector<ToolStep> steps;
  std::string recovery;
};

// In the order of the command line's workflows; a fresh copy on each call.
std::vector<ToolWorkflow> tool_workflows();

// The agent instructions as the server sends them (markdown).
std::string_view tool_agent_instructions();

// `tools` entry split: the tool, and the operation for catalog_call (else empty).
struct ToolUse {
  std::string tool;
  std::string operation;
};
ToolUse tool_use(std::string_view entry);

}  // namespace tarn::mcp
