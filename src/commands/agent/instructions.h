// `tarn agent instructions`: a bootstrap text in the shape of an agent skill
// file, telling an agent how to start and how to behave.
#pragma once

#include <string_view>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "util/error.h"

namespace tarn::commands {

// The bootstrap document, ending with a single newline.
std::string_view agent_instructions();

struct AgentInstructionsOptions {};

// Its output is the bootstrap document as Markdown.
const cli::CommandDeclaration<AgentInstructionsOptions>& agent_instructions_command();

// The command table's handler.
// "agent" without "instructions".
Error agent_usage(cli::App& app, const ContextPtr&, const std::vector<std::string>& words);

}  // namespace tarn::commands
