#include "mcp/read_tools.h"

#include <algorithm>
#include <mutex>

#include "cli/command_declaration.h"
#include "commands/charts/charts.h"
#include "json/parse.h"
#include "mcp/chart_view.h"
#include "mcp/declared_tool.h"
#include "mcp/guards.h"
#include "mcp/icons.h"
#include "mcp/result_limits.h"
#include "util/base64.h"
#include "util/strings.h"

namespace tarn::mcp {

// The destructive and idempotent hints mean something only for a tool that
// writes, so a reading tool leaves them out of the listing.
json::Value read_annotations(const std::string& title) {
  return json::Object{{"title", title}, {"readOnlyHint", true}, {"openWorldHint", false}};
}

Tool tool_record(const cli::Command& command) {
  const cli::ToolFacts& facts = *command.facts().tool;
  Tool tool;
  tool.name = std::string(facts.name);
  tool.title = std::string(facts.title);
  tool.description = std::string(facts.description);
  tool.toolset = std::string(facts.toolset);
  tool.input_schema = cli::arguments_schema(command.options());
  if (facts.output_schema != nullptr) tool.output_schema = facts.output_schema();
  tool.annotations = read_annotations(tool.title);
  return tool;
}

namespace {

// The chart document as the tool gives it: without the service's payload
// (`source`, often tens of KB) and the chart's catalogue of settings (which
// charts_list gives), so that its text stays a few KB. The model keeps every
// label and value: the PNG shows them and the chart view draws from them.
json::Value tool_chart_document(const std::string& document) {
  auto parsed = json::parse(document);
  if (!parsed || !parsed->is_object()) return output_result(cli::CommandOutput::of_json_text(document));
  parsed->as_object().erase("source");
  if (json::Value* chart = parsed->find("chart"); chart != nullptr && chart->is_object()) {
    chart->as_object().erase("settings");
  }
  return output_result(cli::CommandOutput::of_document(std::move(*parsed)));
}

// The chart: one computation, rendered as the document and as a PNG, so
// both show the same data; nothing touches the file system.
Tool chart_tool(const cli::Command& command) {
  Tool tool = tool_record(command);
  tool.icons = chart_icons();
  tool.view_uri = kChartViewUri;
  tool.call = [](ToolEnv& env, const json::Object& arguments) -> json::Value {
    commands::ChartOptions options;
    if (auto problem = cli::decode_arguments(commands::chart_option_table(), arguments, options)) {
      return error_result(invalid_arguments(*problem));
    }
    std::lock_guard<std::mutex> hold(env.chart_lock);
    env.progress("computing chart " + options.chart_id);
    std::optional<commands::ChartRenderings> rendered;
    CliOutcome outcome = env.run_app({"charts", "get"}, [&](cli::App& app) -> Error {
      // The step is told before the PNG is drawn, so the note reaches the
      // client well ahead of the result.
      TRY_ASSIGN(rendered, commands::render_chart_document_and_png(app, env.ctx, options, env.progress));
      return {};
    });
    if (!outcome.ok || !rendered) return tool_result(outcome);
    json::Value result = tool_chart_document(rendered->document);
    json::Array content;
    content.push_back(json::Object::record(
        {{"type", "image"}, {"data", encode_base64(rendered->png)}, {"mimeType", "image/png"}}));
    for (const json::Value& c : result.find("content")->as_array()) content.push_back(c);
    result.as_object().set("content", std::move(content));
    return result;
  };
  return tool;
}

}  // namespace

Tool declared_tool(const cli::Command& command) {
  const cli::ToolFacts& facts = *command.facts().tool;
  Tool tool = facts.result == cli::ToolResult::ChartImage ? chart_tool(command) : tool_record(command);
  if (facts.result == cli::ToolResult::Output) {
    tool.call = [&command, note = facts.note](ToolEnv& env, const json::Object& arguments) -> json::Value {
      std::string problem;
      cli::Command::BoundRun run = command.bind(arguments, &problem);
      if (!run) return error_result(invalid_arguments(problem));
      if (note != nullptr) {
        if (std::string said = note(arguments); !said.empty()) env.progress(said);
      }
      std::optional<cli::CommandOutput> output;
      CliOutcome outcome = env.run_app(split(command.phrase(), " "), [&](cli::App& app) -> Error {
        TRY_ASSIGN(output, run(app, env.ctx));
        return output->error;
      });
      if (!outcome.ok || !output) return tool_result(outcome);
      return output_result(*output);
    };
  }
  if (!facts.caps) return tool;
  // A day is a row of a series, so the longest range fits the most rows;
  // the defaults keep the usual reads to a few KB.
  return with_result_limits(std::move(tool),
                            ResultLimits{RowCap{facts.caps->lists, facts.caps->default_rows, facts.caps->max_rows}});
}

std::vector<Tool> read_tools(cli::CommandTable commands) {
  std::vector<const cli::Command*> offered;
  for (const cli::Command* command : cli::all_commands(commands)) {
    if (command->facts().tool) offered.push_back(command);
  }
  std::stable_sort(offered.begin(), offered.end(), [](const cli::Command* a, const cli::Command* b) {
    return a->facts().tool->position < b->facts().tool->position;
  });
  std::vector<Tool> tools;
  for (const cli::Command* command : offered) tools.push_back(declared_tool(*command));
  return tools;
}

}  // namespace tarn::mcp
