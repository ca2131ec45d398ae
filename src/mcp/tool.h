// One tool the server offers: its listing record and what a call does.
#pragma once

#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/command_facts.h"
#include "json/value.h"
#include "mcp/cli_runner.h"
#include "mcp/confirmation.h"
#include "mcp/server_options.h"
#include "util/context.h"

namespace tarn::mcp {

// What a running call may use.
struct ToolEnv {
  const AppRunner& run_app;
  const ServerOptions& options;
  ContextPtr ctx;
  ProgressFn progress;
  std::mutex& chart_lock;  // the chart engine computes one chart at a time
  ConfirmFn confirm;       // asks the person before a write; Unavailable when the client cannot ask
};

struct Tool {
  std::string name;
  std::string title;
  std::string description;
  std::string toolset;
  json::Value input_schema;   // a JSON Schema object
  json::Value output_schema;  // of the structured content; none when null
  json::Value annotations;
  json::Value icons;     // null, or the icons a client may show beside it
  std::string view_uri;  // the ui:// resource that shows its results; empty for none
  // Gets arguments already checked against input_schema; returns the
  // CallToolResult (content, structuredContent, isError).
  std::function<json::Value(ToolEnv& env, const json::Object& arguments)> call;

  // The listing record; the view is named only to a host that renders views.
  json::Value to_json(bool renders_views) const;
};

// Checks tool arguments against the subset of JSON Schema the tools use:
// object properties of type string, integer, boolean, object or array of
// texts, "enum", "minimum"/"maximum", "required", no other properties.
std::optional<std::string> check_arguments(const json::Value& schema, const json::Object& arguments);

// Output schemas are made as the commands' declarations make theirs.
using cli::result_schema;

// Argument values as command-line text.
std::string argument_text(const json::Value& value);

// A text argument, empty when absent or of another type; a boolean one,
// false when absent or of another type.
std::string string_argument(const json::Object& arguments, std::string_view name);
bool bool_argument(const json::Object& arguments, std::string_view name);

}  // namespace tarn::mcp
