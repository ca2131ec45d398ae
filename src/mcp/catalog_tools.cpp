#include "mcp/catalog_tools.h"

#include <algorithm>

#include "catalog/catalog.h"
#include "json/encode.h"
#include "mcp/catalog_arguments.h"
#include "mcp/confirmation.h"
#include "mcp/declared_tool.h"
#include "mcp/guards.h"
#include "mcp/result_limits.h"
#include "runner/run_operation.h"
#include "util/quote.h"
#include "util/strings.h"
#include "util/try.h"

namespace tarn::mcp {

namespace {

constexpr int kDefaultSearchLimit = 20;
constexpr int kMaxSearchLimit = 400;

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
  return output_result(cli::CommandOutput::of_document(std::move(document)));
}

// The marker of a gathering of pages that stopped at its byte cap, from the
// pagination record of the merged answer; null when it did not stop.
json::Value byte_cap_marker(const json::Value& result) {
  const json::Value* structured = result.find("structuredContent");
  const json::Value* data = structured != nullptr ? structured->find("data") : nullptr;
  const json::Value* pagination = data != nullptr ? data->find("pagination") : nullptr;
  const json::Value* cap = pagination != nullptr ? pagination->find("max_bytes") : nullptr;
  if (cap == nullptr || !cap->is_number()) return json::Value();
  const auto number = [&](std::string_view key) {
    const json::Value* v = pagination->find(key);
    return v != nullptr && v->is_number() ? static_cast<std::size_t>(v->as_number()) : 0;
  };
  const std::size_t max_bytes = number("max_bytes");
  const std::size_t bytes = number("bytes");
  const std::size_t returned = number("returned");
  const json::Value* total = pagination->find("total");
  const json::Value* resume = pagination->find("resume");
  // Enough for every row when the total is known (by the rows so far), else four times the cap.
  std::size_t value = 4 * max_bytes;
  if (total != nullptr && total->is_number() && returned > 0) {
    const double per_row = static_cast<double>(bytes) / static_cast<double>(returned);
    value = static_cast<std::size_t>(total->as_number() * per_row * 1.05) + 1024;
  }
  value = std::clamp<std::size_t>(value, max_bytes, kMaxAllBytes);
  const std::size_t pages = number("pages");
  std::string message = "stopped gathering pages at max_bytes=" + std::to_string(max_bytes) + " after " +
                        std::to_string(pages) + (pages == 1 ? " page: " : " pages: ") + std::to_string(returned) +
                        " rows (" + std::to_string(bytes) + " bytes)" +
                        (total != nullptr && total->is_number() ? " of " + json::encode(*total) : std::string()) + "; ";
  message += max_bytes < kMaxAllBytes ? "call again with max_bytes=" + std::to_string(value) + " for more"
                                      : "max_bytes=" + std::to_string(kMaxAllBytes) + " is the most one call gathers";
  if (resume != nullptr && resume->is_object()) {
    message += ", or go on from where this stopped with query " + json::encode(*resume);
  }
  json::Object marker{{"argument", "max_bytes"}, {"bytes", bytes},     {"message", message},
                      {"returned", returned},    {"value", value}};
  if (total != nullptr) marker.set("total", *total);
  if (resume != nullptr) marker.set("resume", *resume);
  return marker;
}

Tool search_tool() {
  Tool tool;
  tool.name = "catalog_search";
  tool.title = "Search operations";
  tool.description =
      "Find service operations beyond the dedicated tools by words (all must appear in the id, path or "
      "description), effect or id prefix (e.g. publishing); then catalog_describe one.";
  tool.toolset = "catalog";
  tool.input_schema = json::Object::record({
      {"type", "object"},
      {"properties",
       json::Object{
           {"words", json::Object{{"type", "string"}, {"description", "Blank-separated words to match"}}},
           {"effect", json::Object{{"type", "string"}, {"enum", json::Array{"read", "write", "external"}}}},
           {"prefix", json::Object{{"type", "string"}, {"description", "Operation id prefix, dots or blanks"}}},
           {"limit", json::Object{{"type", "integer"},
                                  {"minimum", 1},
                                  {"maximum", kMaxSearchLimit},
                                  {"default", kDefaultSearchLimit}}},
       }},
      {"additionalProperties", false},
  });
  tool.output_schema = result_schema({{"operations", "array"}, {"total", "integer"}});
  tool.annotations = read_annotations(tool.title);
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
    json::Object document = json::Object::record({{"operations", std::move(found)},
                                                  {"total", total},
                                                  {"next", "catalog_describe an id for its input schema"}});
    if (total > shown) {
      const std::size_t more = std::min<std::size_t>(total, kMaxSearchLimit);
      std::string message = "returned " + std::to_string(shown) + " of " + std::to_string(total) +
                            " operations; call again with limit=" + std::to_string(more) + " or narrower words";
      document.set("truncated", json::Object{{"argument", "limit"},
                                             {"message", std::move(message)},
                                             {"returned", shown},
                                             {"total", total},
                                             {"value", more}});
    }
    return structured(std::move(document));
  };
  return tool;
}

Tool describe_tool(const ServerOptions& options) {
  Tool tool;
  tool.name = "catalog_describe";
  tool.title = "Describe operation";
  tool.description =
      "One operation's full record: method, path, query parameters, input JSON Schema, effect, idempotency, "
      "annotations, and whether this server would run it.";
  tool.toolset = "catalog";
  tool.input_schema = json::Object::record({
      {"type", "object"},
      {"properties",
       json::Object{{"operation", json::Object{{"type", "string"}, {"description", "Operation id, e.g. a.b.get"}}}}},
      {"required", json::Array{"operation"}},
      {"additionalProperties", false},
  });
  tool.output_schema = result_schema({{"operation", "object"}, {"callable", "boolean"}});
  tool.annotations = read_annotations(tool.title);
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
      "Run one catalog operation by id with its path, query and body values (see catalog_describe); dry_run "
      "shows the request without sending it. Writes need the server's --allow-writes (external effects also "
      "--allow-external) and, where supported, an idempotency_key.";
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
           {"max_bytes", json::Object::record({{"type", "integer"},
                                               {"description", "With all: stop at this many bytes of rows"},
                                               {"minimum", 1024},
                                               {"maximum", kMaxAllBytes},
                                               {"default", kDefaultAllBytes}})},
           {"fields", json::Object{{"type", "string"}, {"description", "Comma-separated result fields to keep"}}},
       }},
      {"required", json::Array{"operation"}},
      {"additionalProperties", false},
  });
  // The service's answer in its envelope, a dry run's request, or a write's
  // receipt: an object whose shape the operation decides.
  tool.output_schema = result_schema({});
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
        TRY_ASSIGN(auto completed, runner::complete_invocation(app, operation, std::move(invocation), decoded->project));
        return runner::run_invocation(app, env.ctx, operation, completed);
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
    const bool all = decoded->invocation.all;
    json::Value result = tool_result(run(std::move(decoded->invocation)));
    if (all) {
      if (json::Value marker = byte_cap_marker(result); !marker.is_null()) set_truncated(result, std::move(marker));
    }
    return result;
  };
  // Lists are cut to rows unless "all" gathers pages, which bytes bound; an
  // answer that still weighs too much has its deeper lists cut too.
  return with_result_limits(std::move(tool), ResultLimits{{{"data", "data.*"}, 50, 1000, "data"}, false, "all"});
}

}  // namespace

std::vector<Tool> catalog_tools(const ServerOptions& options) {
  return {search_tool(), describe_tool(options), call_tool(options)};
}

}  // namespace tarn::mcp
