// `tarn workflows`: step-by-step task recipes for agents, each step naming
// the operations to use and each recipe ending with a recovery rule.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "json/value.h"
#include "util/error.h"

namespace tarn::commands {

struct WorkflowStep {
  std::string instruction;
  std::vector<std::string> operations;  // catalog operation or built-in command identifiers
};

struct Workflow {
  std::string id;
  std::string goal;
  std::vector<WorkflowStep> steps;
  std::string recovery;

  // Keys in field order; steps and recovery are left out when empty.
  json::Value to_json() const;
};

// The recipes in their fixed order; a fresh copy on each call.
std::vector<Workflow> workflows();

struct WorkflowsOptions {
  std::string id;  // empty or "list": every recipe
};

// No identifier or "list": the list of recipes; another: that recipe (the
// identifier is matched without regard to case).
const cli::CommandDeclaration<WorkflowsOptions>& workflows_command();

}  // namespace tarn::commands
