// A tool made from a command's declaration: its input schema is the
// declared options the tools take, a call decodes its arguments into the
// command's options record and calls the command's run with an App of its
// own, and the run's output value becomes the result. No words, no
// captured output.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/command_declaration.h"
#include "mcp/cli_runner.h"
#include "mcp/tool.h"
#include "util/strings.h"

namespace tarn::mcp {

// What a tool says of itself besides its arguments.
struct ToolInfo {
  std::string name;
  std::string title;
  std::string description;
  std::string toolset;
  json::Value output_schema;
};

// The annotations of a tool that only reads.
json::Value read_annotations(const std::string& title);

// Runs `command` for a tool call with decoded `options`; the output value,
// or the failed outcome's result.
template <class Options>
json::Value run_declared_tool(ToolEnv& env, const cli::CommandDeclaration<Options>& command,
                              const Options& options) {
  std::optional<cli::CommandOutput> output;
  CliOutcome outcome = env.run_app(split(command.phrase, " "), [&](cli::App& app) -> Error {
    auto result = command.run(app, env.ctx, options);
    if (!result) return result.error();
    output = std::move(*result);
    return output->error;
  });
  if (!outcome.ok || !output) return tool_result(outcome);
  return output_result(*output);
}

// `before` runs after decoding, ahead of the command (a progress note).
template <class Options>
Tool declared_tool(ToolInfo info, const cli::CommandDeclaration<Options>& command,
                   std::function<void(ToolEnv&, const Options&)> before = nullptr) {
  Tool tool;
  tool.name = std::move(info.name);
  tool.title = info.title;
  tool.description = std::move(info.description);
  tool.toolset = std::move(info.toolset);
  tool.input_schema = cli::arguments_schema(cli::option_specs(command.options));
  tool.output_schema = std::move(info.output_schema);
  tool.annotations = read_annotations(info.title);
  tool.call = [&command, before = std::move(before)](ToolEnv& env, const json::Object& arguments) {
    Options options;
    if (auto problem = cli::decode_arguments(command.options, arguments, options)) {
      return error_result(invalid_arguments(*problem));
    }
    if (before) before(env, options);
    return run_declared_tool(env, command, options);
  };
  return tool;
}

}  // namespace tarn::mcp
