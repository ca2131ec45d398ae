#include "mcp/catalog_tools.h"

#include <algorithm>

#include "catalog/catalog.h"
#include "json/encode.h"
#include "mcp/catalog_arguments.h"
#include "mcp/confirmation.h"
#include "mcp/guards.h"
#include "runner/run_operation.h"
#include "util/quote.h"
#include "util/strings.h"

namespace tarn::mcp {

namespace {

constexpr int kDefaultSearchLimit = 20;

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

CommandError unknown_operation(const std::string& text) {
  return CommandError("not_found", "unknown operation " + quote(text) + "; find one with catalog_search");
}

json::Value annotations_of(const catalog::Operation& op) { return effect_annotations(op.effect, op.idempotency); }

// What the person is asked before a write: the operation, its effect and the
// request it would send.
std::string confirmation_message(const catalog::Operation& operation, const CliOutcome& preview) {
  std::string request = preview.document ? json::encode(*preview.document) : std::string(trim(preview.out));
  return "Allow " + operation.id + " (" + operation.effect +
         (operation.effect == "external" ? ": it publishes or sends beyond the account" : ": it changes state") +
         ")? It sends this request:\n" + request;
}

json::Value structured(json::Value document) {
  return tool_result(CliOutcome{true, json::encode(document), {}, {}});
}

Tool search_tool() {
  Tool tool;
  tool.name = "catalog_search";
  tool.title = "Search operations";
  tool.description =
      "Find service operations beyond the dedicated tools: by words (all must appear in the id, path or "
      "description), effect (read, write, external) or id prefix (e.g. publishing). Then catalog_describe one.";
  tool.toolset = "catalog";
  tool.input_schema = json::Object::record({
      {"type", "object"},
      {"properties",
       json::Object{
           {"words", json::Object{{"type", "string"}, {"description", "Blank-separated words to match"}}},
           {"effect", json::Object{{"type", "string"}, {"enum", json::Array{"read", "write", "external"}}}},
           {"prefix", json::Object{{"type", "string"}, {"description", "Operation id prefix, dots or blanks"}}},
           {"limit", json::Object{{"type", "integer"}, {"minimum", 1}, {"maximum", 400}}},
       }},
      {"additionalProperties", false},
  });
  tool.annotations = json::Object{{"title", tool.title}, {"readOnlyHint", true}, {"destructiveHint", false},
                                  {"idempotentHint", true}, {"openWorldHint", false}};
  tool.call = [](ToolEnv&, const json::Object& arguments) -> json::Value {
    std::vector<std::string> words;
    for (const std::string& w : split(lower(string_argument(arguments, "words")), " ")) {
      if (!trim(w).empty()) words.emplace_back(trim(w));
    }
    std::string effect = string_argument(arguments, "effect");
    std::string prefix = catalog::lookup_key(string_argument(arguments, "prefix"));
    const json::Value* limit_value = arguments.find("limit");
    auto limit = static_cast<std::size_t>(limit_value != nullptr ? limit_value->as_number() : kDefaultSearchLimit);

    json::Array found;
    std::size_t total = 0;
    for (const catalog::Operation& op : catalog::All()) {
      if (!effect.empty() && op.effect != effect) continue;
      if (!prefix.empty() && !starts_with(op.id, prefix)) continue;
      std::string haystack = lower(op.id + " " + op.path + " " + op.description);
      bool all = std::all_of(words.begin(), words.end(),
                             [&](const std::string& w) { return haystack.find(w) != std::string::npos; });
      if (!all) continue;
      ++total;
      if (found.size() < limit) found.push_back(op.summary_json());
    }
    std::size_t shown = found.size();
    return structured(json::Object::record({{"operations", std::move(found)},
                                            {"total", total},
                                            {"truncated", total > shown},
                                            {"next", "catalog_describe an id for its input schema"}}));
  };
  return tool;
}

Tool describe_tool(const ServerOptions& options) {
  Tool tool;
  tool.name = "catalog_describe";
  tool.title = "Describe operation";
  tool.description =
      "The full record of one operation: method, path, query parameters, input JSON Schema, effect, idempotency "
      "support, its tool annotations and whether this server would run it.";
  tool.toolset = "catalog";
  tool.input_schema = json::Object::record({
      {"type", "object"},
      {"properties",
       json::Object{{"operation", json::Object{{"type", "string"}, {"description", "Operation id, e.g. a.b.get"}}}}},
      {"required", json::Array{"operation"}},
      {"additionalProperties", false},
  });
  tool.annotations = json::Object{{"title", tool.title}, {"readOnlyHint", true}, {"destructiveHint", false},
                                  {"idempotentHint", true}, {"openWorldHint", false}};
  tool.call = [options](ToolEnv&, const json::Object& arguments) -> json::Value {
    std::string text = string_argument(arguments, "operation");
    auto op = catalog::Find(text);
    if (!op) return error_result(unknown_operation(text));
    auto refusal = check_call(options, *op, CallRequest{false, "key"});
    json::Object document = json::Object::record({{"operation", op->to_json()}, {"annotations", annotations_of(*op)}});
    document.set("callable", !refusal.has_value());
    if (refusal) document.set("refusal", refusal->message);
    return structured(std::move(document));
  };
  return tool;
}

Tool call_tool(const ServerOptions& options) {
  Tool tool;
  tool.name = "catalog_call";
  tool.title = "Call operation";
  tool.description =
      "Run one catalog operation by id with its input: path values, query values and body fields (see "
      "catalog_describe). dry_run shows the request without sending it. Writes need the server's --allow-writes, "
      "external effects also --allow-external, and writes that support idempotency an idempotency_key.";
  tool.toolset = "catalog";
  tool.input_schema = json::Object::record({
      {"type", "object"},
      {"properties",
       json::Object{
           {"operation", json::Object{{"type", "string"}, {"description", "Operation id"}}},
           {"path", json::Object{{"type", "object"}, {"description", "Values of the path's {name} segments"}}},
           {"query", json::Object{{"type", "object"}, {"description", "Query parameters"}}},
           {"body", json::Object{{"type", "object"}, {"description", "Body fields, per the input schema"}}},
           {"project", json::Object{{"type", "string"}, {"description", "Project slug for project-scoped operations"}}},
           {"idempotency_key", json::Object{{"type", "string"}, {"description", "Reuse unchanged only to replay"}}},
           {"dry_run", json::Object{{"type", "boolean"}, {"description", "Show the request; send nothing"}}},
           {"all", json::Object{{"type", "boolean"}, {"description", "Gather every page of a paged list"}}},
           {"fields", json::Object{{"type", "string"}, {"description", "Comma-separated result fields to keep"}}},
       }},
      {"required", json::Array{"operation"}},
      {"additionalProperties", false},
  });
  // The one tool can run any operation this server allows.
  const std::string widest = options.allow_external ? "external" : options.allow_writes ? "write" : "read";
  json::Object annotations = effect_annotations(widest, false).as_object();
  annotations.set("title", tool.title);
  tool.annotations = std::move(annotations);
  tool.call = [options](ToolEnv& env, const json::Object& arguments) -> json::Value {
    std::string text = string_argument(arguments, "operation");
    auto op = catalog::Find(text);
    if (!op) return error_result(unknown_operation(text));
    CallRequest request{bool_argument(arguments, "dry_run"), string_argument(arguments, "idempotency_key")};
    if (auto refusal = check_call(options, *op, request)) {
      return error_result(CommandError(
          "not_allowed", refusal->message,
          CommandErrorExtras().with_details(
              json::Object{{"needs", refusal->needs}, {"effect", op->effect}, {"operation", op->id}})));
    }

    auto decoded = decode_catalog_arguments(*op, arguments);
    if (!decoded) return error_result(invalid_arguments(decoded.error().message()));
    const catalog::Operation& operation = *op;
    // The runner's own code, with the service seeing the operation's command.
    auto run = [&](runner::Invocation invocation) {
      return env.run_app(split(operation.command, " "), [&](cli::App& app) -> Error {
        auto completed = runner::complete_invocation(app, operation, std::move(invocation), decoded->project);
        if (!completed) return completed.error();
        return runner::run_invocation(app, env.ctx, operation, *completed);
      });
    };
    if (operation.effect != "read" && !decoded->invocation.dry) {
      // A person who can be asked sees the request first and says whether it goes.
      runner::Invocation dry = decoded->invocation;
      dry.dry = true;
      CliOutcome preview = run(std::move(dry));
      if (!preview.ok) return tool_result(preview);
      Confirmation confirmation = env.confirm(confirmation_message(operation, preview));
      if (confirmation.consent == Consent::Asking) return confirmation.answer;
      if (confirmation.consent == Consent::Refused) {
        return error_result(CommandError(
            "not_confirmed",
            "not performed: " + std::string(confirmation.answer.string_or()) + "; nothing was sent",
            CommandErrorExtras().with_details(json::Object{{"operation", operation.id}})));
      }
    }
    if (decoded->invocation.all) env.progress("gathering every page of " + op->id);
    return tool_result(run(std::move(decoded->invocation)));
  };
  return tool;
}

}  // namespace

std::vector<Tool> catalog_tools(const ServerOptions& options) {
  return {search_tool(), describe_tool(options), call_tool(options)};
}

}  // namespace tarn::mcp
