// `tarn context`: the project briefing for people and agents, as JSON or as
// a Markdown document that wraps the JSON.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "json/value.h"
#include "util/context.h"
#include "util/error.h"
#include "util/writer.h"

namespace tarn::commands {

struct BriefingOptions {
  std::string project;
  std::string topic = "overview";
  std::string format = "json";
  bool json = false;  // accepted for symmetry with other commands; no effect
};

// `tarn context`, declared once.
const cli::CommandDeclaration<BriefingOptions>& context_command();

// The Markdown briefing around the agent context document.
std::string markdown_briefing(const json::Value& document);

}  // namespace tarn::commands
