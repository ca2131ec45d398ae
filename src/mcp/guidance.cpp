#include "mcp/guidance.h"

#include "commands/agent/instructions.h"
#include "commands/context/context.h"
#include "commands/discovery/workflows.h"
#include "json/encode.h"
#include "mcp/chart_view.h"
#include "mcp/tool_workflows.h"
#include "util/strings.h"
#include "util/try.h"

namespace tarn::mcp {

namespace {

constexpr std::string_view kInstructionsUri = "tarn://agent/instructions";
constexpr std::string_view kContextUri = "tarn://context";
constexpr std::string_view kContextPrefix = "tarn://context/";
constexpr std::string_view kWorkflowPrefix = "tarn://workflows/";

struct PromptArgument {
  std::string name;
  std::string description;
};

// What each workflow's prompt asks of the user, beyond the project.
std::vector<PromptArgument> workflow_arguments(const std::string& id) {
  if (id == "start") return {{"host", "Service host when not the default (e.g. staging)"}};
  if (id == "analytics") return {{"project", "Project slug"}, {"question", "The metric question to answer"}};
  if (id == "visuals") return {{"project", "Project slug"}, {"page", "Visual page or card to show"}};
  if (id == "publishing") return {{"project", "Project slug"}, {"post", "What to publish, where and when"}};
  if (id == "timeline") return {{"project", "Project slug"}, {"event", "The event to add or edit"}};
  if (id == "dashboard") return {{"project", "Project slug"}, {"view", "The dashboard view to work on"}};
  if (id == "quill") return {{"project", "Project slug"}, {"brief", "What content to generate"}};
  return {{"provider", "Provider or account to connect"}};
}

// The command line's workflow `w` as this server tells it.
ToolWorkflow told(const commands::Workflow& w) {
  for (ToolWorkflow& t : tool_workflows()) {
    if (t.id == w.id) return t;
  }
  return ToolWorkflow{w.id, {}, w.recovery};
}

// "catalog_call (operation x.y)" or the tool's name.
std::string tool_text(const std::string& entry) {
  ToolUse use = tool_use(entry);
  return use.operation.empty() ? use.tool : use.tool + " (operation " + use.operation + ")";
}

json::Value workflow_document(const commands::Workflow& w) {
  ToolWorkflow t = told(w);
  json::Array steps;
  for (const ToolStep& step : t.steps) {
    json::Array tools;
    for (const std::string& entry : step.tools) {
      ToolUse use = tool_use(entry);
      json::Object record = json::Object::record({{"tool", use.tool}});
      if (!use.operation.empty()) record.set("operation", use.operation);
      tools.push_back(std::move(record));
    }
    steps.push_back(json::Object::record({{"instruction", step.instruction}, {"tools", std::move(tools)}}));
  }
  return json::Object::record(
      {{"id", w.id}, {"goal", w.goal}, {"steps", std::move(steps)}, {"recovery", t.recovery}});
}

json::Value text_contents(std::string_view uri, std::string_view mime, std::string_view text) {
  json::Array contents;
  contents.push_back(json::Object::record({{"uri", uri}, {"mimeType", mime}, {"text", text}}));
  return json::Object::record({{"contents", std::move(contents)}});
}

}  // namespace

std::string server_instructions(const ServerOptions& options) {
  std::string text =
      "Tarn: marketing analytics and publishing for a video game. Start with the context tool (project: a slug from "
      "projects_list; project briefing, data freshness, caveats). For metrics use the dedicated read tools "
      "(wishlists_*, steam_traffic, socials_recent, radar_mentions, timeline, data_status, reddit_summary, "
      "achievements) with project, from and to; to show a chart, charts_list then chart with its id (returns a "
      "PNG). For anything else, catalog_search, then catalog_describe with the operation id for its input schema, "
      "then catalog_call with operation, path, query and body (dry_run true first for writes). job with id and "
      "kind waits for background work (wait true). A failure's structured content has code, message, retryable "
      "and http_status. Results are kept small: lists return max_rows rows, and a truncated key says what was "
      "left out and which argument fetches more (max_rows; max_bytes for catalog_call with all); fields "
      "(comma-separated dotted paths) keeps only those fields of each row. Missing data is not zero; label "
      "causal explanations as hypotheses. Prompts hold "
      "step-by-step workflows; tarn://agent/instructions holds the rules. ";
  if (!options.allow_writes) {
    text += "This server is read-only: catalog writes are refused.";
  } else if (!options.allow_external) {
    text += "Writes are allowed, external effects (publishing, sending) are refused; writes that support "
            "idempotency need an idempotency_key. A client that can ask its user shows each write for confirmation.";
  } else {
    text += "Writes and external effects are allowed; writes that support idempotency need an idempotency_key. "
            "Confirm with the user before publishing or sending; a client that can ask its user shows each write "
            "for confirmation.";
  }
  return text;
}

json::Value resource_list() {
  json::Array resources;
  resources.push_back(json::Object::record({{"uri", kInstructionsUri},
                                            {"name", "agent-instructions"},
                                            {"title", "Agent instructions"},
                                            {"description", "How to start with Tarn and how to behave"},
                                            {"mimeType", "text/markdown"}}));
  resources.push_back(json::Object::record({{"uri", kContextUri},
                                            {"name", "context"},
                                            {"title", "Project context"},
                                            {"description", "The briefing of the selected project"},
                                            {"mimeType", "application/json"}}));
  for (const commands::Workflow& w : commands::workflows()) {
    resources.push_back(json::Object::record({{"uri", std::string(kWorkflowPrefix) + w.id},
                                              {"name", "workflow-" + w.id},
                                              {"title", "Workflow: " + w.id},
                                              {"description", w.goal},
                                              {"mimeType", "application/json"}}));
  }
  resources.push_back(chart_view_resource());
  return json::Object::record({{"resources", std::move(resources)}});
}

json::Value resource_template_list() {
  json::Array templates;
  templates.push_back(json::Object::record({{"uriTemplate", std::string(kContextPrefix) + "{project}"},
                                            {"name", "project-context"},
                                            {"title", "Project context"},
                                            {"description", "The briefing of one project"},
                                            {"mimeType", "application/json"}}));
  return json::Object::record({{"resourceTemplates", std::move(templates)}});
}

std::optional<json::Value> read_resource(const std::string& uri, const AppRunner& run_app, const ContextPtr& ctx,
                                         std::string* failure) {
  if (uri == kInstructionsUri) return text_contents(uri, "text/markdown", tool_agent_instructions());
  if (uri == kChartViewUri) return read_chart_view();
  if (starts_with(uri, kWorkflowPrefix)) {
    std::string id = uri.substr(kWorkflowPrefix.size());
    for (const commands::Workflow& w : commands::workflows()) {
      if (w.id != id) continue;
      json::Value document = json::Object::record({{"workflow", workflow_document(w)}});
      return text_contents(uri, "application/json", json::encode(document));
    }
    return std::nullopt;
  }
  if (uri == kContextUri || starts_with(uri, kContextPrefix)) {
    commands::BriefingOptions options;
    if (uri != kContextUri) {
      options.project = uri.substr(kContextPrefix.size());
      if (options.project.empty() || options.project.find('/') != std::string::npos) return std::nullopt;
    }
    std::optional<cli::CommandOutput> output;
    CliOutcome outcome = run_app({"context"}, [&](cli::App& app) -> Error {
      TRY_ASSIGN(auto result, commands::context_command().run(app, ctx, options));
      output = std::move(result);
      return {};
    });
    if (!outcome.ok || !output) {
      *failure = outcome.envelope;
      return json::Value();
    }
    return text_contents(uri, "application/json", json::encode(output->document));
  }
  return std::nullopt;
}

json::Value prompt_list() {
  json::Array prompts;
  for (const commands::Workflow& w : commands::workflows()) {
    json::Array arguments;
    for (const PromptArgument& a : workflow_arguments(w.id)) {
      arguments.push_back(
          json::Object::record({{"name", a.name}, {"description", a.description}, {"required", false}}));
    }
    prompts.push_back(json::Object::record({{"name", w.id},
                                            {"title", "Workflow: " + w.id},
                                            {"description", w.goal},
                                            {"arguments", std::move(arguments)}}));
  }
  return json::Object::record({{"prompts", std::move(prompts)}});
}

std::optional<json::Value> get_prompt(const std::string& name, const json::Object& arguments, std::string* problem) {
  for (const commands::Workflow& w : commands::workflows()) {
    if (w.id != name) continue;
    std::vector<PromptArgument> known = workflow_arguments(w.id);
    std::string text = "Goal: " + w.goal + "\n";
    for (const json::Member& m : arguments) {
      bool is_known = false;
      for (const PromptArgument& a : known) is_known = is_known || a.name == m.key();
      if (!is_known) {
        *problem = "unknown argument \"" + std::string(m.key()) + "\" for prompt " + name;
        return json::Value();
      }
      if (!m.value.is_string()) {
        *problem = "prompt arguments are texts";
        return json::Value();
      }
      text += std::string(m.key()) + ": " + std::string(m.value.as_string()) + "\n";
    }
    text += "\nSteps:\n";
    int n = 0;
    ToolWorkflow t = told(w);
    for (const ToolStep& step : t.steps) {
      text += std::to_string(++n) + ". " + step.instruction;
      if (!step.tools.empty()) {
        std::vector<std::string> tools;
        for (const std::string& entry : step.tools) tools.push_back(tool_text(entry));
        text += " Tools: " + join(tools, ", ") + ".";
      }
      text += "\n";
    }
    if (!t.recovery.empty()) text += "\nRecovery: " + t.recovery + "\n";
    text += "\nUse the dedicated tools where one fits; reach other operations through catalog_search, "
            "catalog_describe and catalog_call.";
    json::Array messages;
    messages.push_back(json::Object::record(
        {{"role", "user"}, {"content", json::Object::record({{"type", "text"}, {"text", text}})}}));
    return json::Object::record({{"description", w.goal}, {"messages", std::move(messages)}});
  }
  return std::nullopt;
}

}  // namespace tarn::mcp
