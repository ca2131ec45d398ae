#include "mcp/read_tools.h"

#include <mutex>

#include "commands/achievements/achievements.h"
#include "commands/context/context.h"
#include "commands/charts/charts.h"
#include "commands/data/data.h"
#include "commands/radar/radar.h"
#include "commands/reddit/reddit.h"
#include "commands/socials/socials.h"
#include "commands/steam/steam.h"
#include "commands/timeline/timeline.h"
#include "commands/wishlists/wishlists.h"
#include "commands/jobs/jobs.h"
#include "commands/projects/projects.h"
#include "commands/wishlists/summary.h"
#include "json/parse.h"
#include "mcp/chart_view.h"
#include "mcp/declared_tool.h"
#include "mcp/guards.h"
#include "mcp/icons.h"
#include "mcp/read_tool_limits.h"
#include "util/base64.h"

namespace tarn::mcp {

// The destructive and idempotent hints mean something only for a tool that
// writes, so a reading tool leaves them out of the listing.
json::Value read_annotations(const std::string& title) {
  return json::Object{{"title", title}, {"readOnlyHint", true}, {"openWorldHint", false}};
}

namespace {

// A document the service writes: its shape is the service's to change.
json::Value service_document_schema(const char* description) {
  return json::Object::record({{"type", "object"}, {"description", description}});
}

// A result with a fixed contract, and other keys as listed.
json::Value contract_schema(const char* contract,
                            std::initializer_list<std::pair<const char*, const char*>> keys) {
  json::Value schema = result_schema(keys);
  schema.as_object().find("properties")->as_object().set("contract", json::Object{{"const", contract}});
  return schema;
}

// The data tools' result: the service's answer inside the data envelope.
json::Value data_envelope_schema() {
  return contract_schema("tarn.cli.v1", {{"command", "string"},
                                         {"project", "string"},
                                         {"provenance", "object"},
                                         {"range", "object"}});
}

ToolInfo data_tool(std::string name, std::string title, std::string description) {
  return {std::move(name), std::move(title), std::move(description), "data", data_envelope_schema()};
}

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

Tool chart_tool() {
  Tool tool = declared_tool(
      ToolInfo{"chart", "Chart image",
               "Compute one dashboard chart for a project and date range: a PNG image and the chart document (model "
               "labels and values, settings, provenance).",
               "charts",
               contract_schema("tarn.charts.v1", {{"chart", "object"}})},
      commands::charts_get_command());
  tool.icons = chart_icons();
  tool.view_uri = kChartViewUri;
  tool.call = [](ToolEnv& env, const json::Object& arguments) -> json::Value {
    commands::ChartOptions options;
    if (auto problem = cli::decode_arguments(commands::chart_option_table(), arguments, options)) {
      return error_result(invalid_arguments(*problem));
    }
    std::lock_guard<std::mutex> hold(env.chart_lock);
    env.progress("computing chart " + options.chart_id);
    // One computation, rendered as the document and as the PNG, so both
    // show the same data; nothing touches the file system.
    std::optional<commands::ChartRenderings> rendered;
    CliOutcome outcome = env.run_app({"charts", "get"}, [&](cli::App& app) -> Error {
      // The step is told before the PNG is drawn, so the note reaches the
      // client well ahead of the result.
      auto made = commands::render_chart_document_and_png(app, env.ctx, options, env.progress);
      if (!made) return made.error();
      rendered = std::move(*made);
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

std::vector<Tool> read_tools() {
  std::vector<Tool> tools;
  tools.push_back(declared_tool(
      ToolInfo{"context", "Project briefing",
               "Start here: the project briefing with source status, freshness, caveats and suggested workflows.",
               "context", service_document_schema("The service's agent context document (tarn.agent_context.v1)")},
      commands::context_command()));
  tools.push_back(declared_tool(ToolInfo{"projects_list", "Projects", "List the projects this account can access.",
                                         "context", service_document_schema("The session's organization and its projects, as the service sent them")},
                                commands::projects_list_command()));
  tools.push_back(declared_tool(
      ToolInfo{"wishlists_summary", "Weekly wishlist summary",
               "Complete Monday-Sunday wishlist comparison with completeness, additions and net changes.", "data",
               contract_schema("tarn.commands.v1",
                               {{"command", "string"}, {"project", "string"}, {"provenance", "object"}, {"data", "object"}})},
      commands::wishlists_summary_command()));
  tools.push_back(declared_tool(data_tool("wishlists_history", "Wishlist history", "Daily Steam wishlist history."),
                                commands::wishlists_history_command()));
  tools.push_back(declared_tool(data_tool("wishlists_geography", "Wishlist geography", "Steam wishlists by country."),
                                commands::wishlists_geography_command()));
  tools.push_back(declared_tool(data_tool("steam_traffic", "Steam traffic", "Steam store page traffic by source."),
                                commands::steam_traffic_command()));
  tools.push_back(declared_tool(data_tool("socials_recent", "Recent social posts",
                                          "Recent posts across connected social channels with their metrics."),
                                commands::socials_recent_command()));
  tools.push_back(declared_tool(data_tool("radar_mentions", "Radar mentions", "Press and web mentions found by radar."),
                                commands::radar_mentions_command()));
  tools.push_back(declared_tool(data_tool("timeline", "Marketing timeline", "Marketing timeline events."),
                                commands::timeline_command()));
  tools.push_back(declared_tool(data_tool("data_status", "Data status", "Freshness and coverage of each data source."),
                                commands::data_status_command()));
  tools.push_back(declared_tool(data_tool("reddit_summary", "Reddit summary", "Reddit ads and community summary."),
                                commands::reddit_summary_command()));
  tools.push_back(declared_tool(
      ToolInfo{"achievements", "Achievements", "Milestone unlocks and current progress.", "data",
               contract_schema("tarn.achievements.v1",
                               {{"project", "string"}, {"milestones", "array"}, {"source", "object"}})},
      commands::achievements_get_command()));
  tools.push_back(declared_tool(ToolInfo{"charts_list", "Chart list",
                                         "Chart ids, types and settings for the chart tool.", "charts",
                                         contract_schema("tarn.charts.v1", {{"charts", "array"}, {"map_attribution", "string"}})},
                                commands::charts_list_command()));
  tools.push_back(chart_tool());
  tools.push_back(declared_tool<commands::JobsOptions>(
      ToolInfo{"job", "Background job",
               "Inspect a durable background job, or wait for it to finish (wait=true); a timed-out wait keeps the "
               "job running and its id valid.",
               "jobs",
               contract_schema("tarn.jobs.v1", {{"id", "string"},
                                                {"kind", "string"},
                                                {"status", "string"},
                                                {"terminal", "boolean"},
                                                {"success", "boolean"}})},
      commands::jobs_get_command(), [](ToolEnv& env, const commands::JobsOptions& options) {
        if (options.wait) env.progress("waiting for job " + options.id);
      }));
  return with_read_limits(std::move(tools));
}

}  // namespace tarn::mcp
