// A tool made from a command's declaration: its name, description, output
// schema and row caps are the declaration's tool facts, its input schema is
// the declared options the tools take, and a call decodes its arguments
// into the command's options record and calls the command's run with an
// App of its own; the run's output value becomes the result. No words, no
// captured output.
#pragma once

#include "cli/command.h"
#include "mcp/tool.h"

namespace tarn::mcp {

// The annotations of a tool that only reads.
json::Value read_annotations(const std::string& title);

// The tool of `command`, which must have tool facts, with its result
// limits around it; `command` outlives it (a declaration is static).
Tool declared_tool(const cli::Command& command);

// The listing record of `command`'s tool without its call.
Tool tool_record(const cli::Command& command);

}  // namespace tarn::mcp
