#include "mcp/read_tools.h"

#include "cli/option_declaration.h"
#include "commands/charts/charts.h"
#include "commands/data_commands.h"
#include "mcp/declared_tool.h"
#include "mcp/guards.h"
#include "util/base64.h"
#include "util/strings.h"

namespace tarn::mcp {

namespace {

struct Option {
  std::string name;  // the argument; the command's option is the same with hyphens
  std::string type;  // "string", "integer" or "boolean"
  std::string description;
  std::vector<std::string> choices;
};

// The options several tools share; made when the tool list is, not at start-up.
Option project_option() { return {"project", "string", "Project slug; default: the selected project", {}}; }
Option from_option() { return {"from", "string", "Start date YYYY-MM-DD", {}}; }
Option to_option() { return {"to", "string", "End date YYYY-MM-DD", {}}; }
Option granularity_option() { return {"granularity", "string", "Bucket size", {"day", "week", "month"}}; }

json::Value schema_of(const std::vector<Option>& options, const std::vector<std::string>& required = {}) {
  json::Object properties;
  for (const Option& o : options) {
    json::Object property{{"type", o.type}, {"description", o.description}};
    if (!o.choices.empty()) {
      json::Array choices(o.choices.begin(), o.choices.end());
      property.set("enum", std::move(choices));
    }
    properties.set(o.name, std::move(property));
  }
  json::Object schema = json::Object::record({{"type", "object"}, {"properties", std::move(properties)}});
  if (!required.empty()) schema.set("required", json::Array(required.begin(), required.end()));
  schema.set("additionalProperties", false);
  return schema;
}

std::string option_name(std::string name) {
  for (char& c : name) {
    if (c == '_') c = '-';
  }
  return name;
}

// "--name=value" for every given argument, in argument order; the "="
// form keeps a value that starts with a dash from reading as an option.
void append_options(std::vector<std::string>& words, const json::Object& arguments,
                    const std::vector<std::string>& skip = {}) {
  for (const json::Member& member : arguments) {
    std::string name(member.key());
    bool skipped = false;
    for (const std::string& s : skip) skipped = skipped || s == name;
    if (skipped) continue;
    if (member.value.is_bool()) {
      words.push_back("--" + option_name(name) + (member.value.as_bool() ? "=true" : "=false"));
    } else {
      words.push_back("--" + option_name(name) + "=" + argument_text(member.value));
    }
  }
}

}  // namespace

json::Value read_annotations(const std::string& title) {
  json::Object a{{"title", title}, {"openWorldHint", false}};
  json::Object effect = effect_annotations("read", false).as_object();
  for (const json::Member& m : effect) {
    if (m.key() != "openWorldHint") a.set(m.key(), m.value);
  }
  return a;
}

namespace {

Tool command_tool(std::string name, std::string title, std::string description, std::string toolset,
                  std::vector<std::string> command, json::Value input_schema) {
  Tool tool;
  tool.name = std::move(name);
  tool.title = title;
  tool.description = std::move(description);
  tool.toolset = std::move(toolset);
  tool.input_schema = std::move(input_schema);
  tool.annotations = read_annotations(title);
  tool.call = [command = std::move(command)](ToolEnv& env, const json::Object& arguments) {
    std::vector<std::string> words = command;
    append_options(words, arguments);
    return tool_result(env.run(env.ctx, words));
  };
  return tool;
}

Tool command_tool(std::string name, std::string title, std::string description, std::string toolset,
                  std::vector<std::string> command, const std::vector<Option>& options) {
  return command_tool(std::move(name), std::move(title), std::move(description), std::move(toolset),
                      std::move(command), schema_of(options));
}

// The structured result of the data tools: the service's answer in the
// data envelope. No key is required, since a failed call's structured
// content is its error envelope.
json::Value data_envelope_schema() {
  json::Object text{{"type", "string"}};
  json::Object object{{"type", "object"}};
  json::Object properties = json::Object::record({
      {"command", text},
      {"contract", json::Object{{"const", "tarn.cli.v1"}}},
      {"data", json::Object{{"description", "The service's answer, unchanged"}}},
      {"project", text},
      {"provenance", object},
      {"range", object},
  });
  return json::Object::record({{"type", "object"}, {"properties", std::move(properties)}});
}

ToolInfo data_tool(std::string name, std::string title, std::string description) {
  return {std::move(name), std::move(title), std::move(description), "data", data_envelope_schema()};
}

// A positional argument must not read as an option.
std::optional<CommandError> positional_problem(const std::string& name, std::string_view value) {
  if (value.empty() || value.front() == '-') {
    return invalid_arguments("argument \"" + name + "\" must be a non-empty text that does not start with \"-\"");
  }
  return std::nullopt;
}

Tool chart_tool() {
  std::vector<Option> options{
      {"id", "string", "Chart id from charts_list", {}},
      project_option(),
      from_option(),
      to_option(),
      granularity_option(),
      {"type", "string", "Chart style where supported", {"bar", "line", "map"}},
      {"country", "string", "ISO alpha-2 code for a country trend", {}},
  };
  Tool tool;
  tool.name = "chart";
  tool.title = "Chart image";
  tool.description =
      "Compute one dashboard chart for a project and date range; returns the chart as a PNG image and the chart "
      "document (model, source data, provenance).";
  tool.toolset = "charts";
  json::Value schema = schema_of(options, {"id"});
  tool.input_schema = schema;
  tool.annotations = read_annotations(tool.title);
  tool.call = [](ToolEnv& env, const json::Object& arguments) -> json::Value {
    std::string id(arguments.find("id")->as_string());
    if (auto problem = positional_problem("id", id)) return error_result(*problem);
    std::vector<std::string> words{"get", id};
    append_options(words, arguments, {"id"});
    std::lock_guard<std::mutex> hold(env.chart_lock);
    env.progress("computing chart " + id);
    // One computation, rendered as the document and as the PNG, so both
    // show the same data; nothing touches the file system.
    std::string png;
    CliOutcome document = env.run_app({"charts", "get", id}, [&](cli::App& app) -> Error {
      auto rendered = commands::render_chart_document_and_png(app, env.ctx, words);
      if (!rendered) return rendered.error();
      env.progress("rendering PNG");
      png = std::move(rendered->png);
      return app.out.write(rendered->document);
    });
    if (!document.ok) return tool_result(document);
    json::Value result = tool_result(document);
    json::Array content;
    content.push_back(
        json::Object::record({{"type", "image"}, {"data", encode_base64(png)}, {"mimeType", "image/png"}}));
    for (const json::Value& c : result.find("content")->as_array()) content.push_back(c);
    result.as_object().set("content", std::move(content));
    return result;
  };
  return tool;
}

Tool job_tool() {
  std::vector<Option> options{
      {"id", "string", "Job id returned by the operation that started it", {}},
      {"kind", "string", "Job family", {"quill", "socials", "publishing"}},
      project_option(),
      {"wait", "boolean", "Wait until the job reaches a terminal status", {}},
      {"timeout", "string", "Longest wait, like 2m or 30s (default 2m)", {}},
  };
  Tool tool;
  tool.name = "job";
  tool.title = "Background job";
  tool.description =
      "Inspect a durable background job, or wait for it to finish (wait=true); a timed-out wait keeps the job "
      "running and its id valid.";
  tool.toolset = "jobs";
  tool.input_schema = schema_of(options, {"id", "kind"});
  tool.annotations = read_annotations(tool.title);
  tool.call = [](ToolEnv& env, const json::Object& arguments) -> json::Value {
    std::string id(arguments.find("id")->as_string());
    if (auto problem = positional_problem("id", id)) return error_result(*problem);
    std::vector<std::string> words{"jobs", "get", id};
    append_options(words, arguments, {"id"});
    const json::Value* wait = arguments.find("wait");
    if (wait != nullptr && wait->as_bool()) env.progress("waiting for job " + id);
    return tool_result(env.run(env.ctx, words));
  };
  return tool;
}

}  // namespace

std::vector<Tool> read_tools() {
  std::vector<Tool> tools;
  tools.push_back(command_tool(
      "context", "Project briefing",
      "Start here: the project briefing with source status, freshness, caveats and suggested workflows.", "context",
      {"context"},
      {project_option(), {"topic", "string", "Task focus", {"overview", "analytics", "publishing", "reddit", "visuals"}}}));
  tools.push_back(command_tool("projects_list", "Projects", "List the projects this account can access.", "context",
                               {"projects", "list"}, std::vector<Option>{}));
  tools.push_back(command_tool(
      "wishlists_summary", "Weekly wishlist summary",
      "Complete Monday-Sunday wishlist comparison with completeness, additions and net changes.", "data",
      {"wishlists", "summary"},
      {project_option(),
       {"period", "string", "Period to summarise", {"last-complete-week"}},
       {"compare", "string", "Comparison period", {"previous"}},
       {"timezone", "string", "IANA time zone of the week (default UTC)", {}}}));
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
  tools.push_back(command_tool("achievements", "Achievements", "Milestone unlocks and current progress.", "data",
                               {"achievements", "get"}, {project_option()}));
  tools.push_back(command_tool("charts_list", "Chart list", "Chart ids, types and settings for the chart tool.",
                               "charts", {"charts", "list"}, std::vector<Option>{}));
  tools.push_back(chart_tool());
  tools.push_back(job_tool());
  return tools;
}

}  // namespace tarn::mcp
