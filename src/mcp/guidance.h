// What the server offers besides tools: the server instructions, the
// resources (agent instructions, each workflow, the current context
// document, the chart tool's view) and one prompt per workflow.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "json/value.h"
#include "mcp/cli_runner.h"
#include "mcp/server_options.h"

namespace tarn::mcp {

// A short text naming the tools and when to reach for them.
std::string server_instructions(const ServerOptions& options);

json::Value resource_list();
json::Value resource_template_list();

// The contents of a resource (ReadResourceResult), or nullopt for an
// unknown URI. Reading the context document runs the context command.
std::optional<json::Value> read_resource(const std::string& uri, const AppRunner& run_app, const ContextPtr& ctx,
                                         std::string* failure);

json::Value prompt_list();

// GetPromptResult, or nullopt for an unknown prompt; a missing required
// argument is reported through `problem`.
std::optional<json::Value> get_prompt(const std::string& name, const json::Object& arguments, std::string* problem);

}  // namespace tarn::mcp
