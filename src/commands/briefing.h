// `tarn context`: the project briefing for people and agents, as JSON or as
// a Markdown document that wraps the JSON.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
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

// Flag errors and usage go to `err`.
Result<BriefingOptions> parse_briefing(const std::vector<std::string>& words, Writer& err);

// The Markdown briefing around the agent context document.
std::string markdown_briefing(const json::Value& document);

Error run_briefing(cli::App& app, const ContextPtr& ctx, const BriefingOptions& options);
Error run_briefing(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

}  // namespace tarn::commands
