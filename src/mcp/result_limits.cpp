#include "mcp/result_limits.h"

#include <algorithm>

#include "mcp/field_selection.h"
#include "mcp/result_text.h"

namespace tarn::mcp {

namespace {

json::Value* structured_of(json::Value& result) {
  const json::Value* failed = result.find("isError");
  if (failed != nullptr && failed->is_bool() && failed->as_bool()) return nullptr;
  json::Value* structured = result.find("structuredContent");
  return structured != nullptr && structured->is_object() ? structured : nullptr;
}

// The text content told again from the structured content (other content,
// such as an image, stays).
void renew_text(json::Value& result, const json::Value& structured) {
  json::Value* content = result.find("content");
  if (content == nullptr || !content->is_array()) return;
  for (json::Value& item : content->as_array()) {
    const json::Value* type = item.find("type");
    if (type != nullptr && type->is_string() && type->as_string() == "text") {
      item.as_object().set("text", result_text(structured));
      return;
    }
  }
}

}  // namespace

void set_truncated(json::Value& result, json::Value marker) {
  json::Value* structured = structured_of(result);
  if (structured == nullptr) return;
  structured->as_object().set("truncated", std::move(marker));
  renew_text(result, *structured);
}

Tool with_result_limits(Tool tool, ResultLimits limits) {
  json::Object& properties = tool.input_schema.as_object().find("properties")->as_object();
  if (!limits.cap.lists.empty()) {
    properties.set("max_rows", json::Object::record({{"type", "integer"},
                                                     {"minimum", 1},
                                                     {"maximum", limits.cap.max_rows},
                                                     {"default", limits.cap.default_rows}}));
  }
  if (limits.fields) {
    properties.set("fields", json::Object{{"type", "string"}});
  }
  tool.call = [call = std::move(tool.call), limits](ToolEnv& env, const json::Object& arguments) -> json::Value {
    // The arguments are checked against the schema already.
    const json::Value* max_rows = arguments.find("max_rows");
    std::vector<std::string> fields;
    if (const json::Value* given = limits.fields ? arguments.find("fields") : nullptr) {
      auto paths = field_paths(given->as_string());
      if (!paths) return error_result(invalid_arguments(paths.error().message()));
      fields = std::move(*paths);
    }
    json::Object passed = arguments;
    passed.erase("max_rows");
    if (limits.fields) passed.erase("fields");

    json::Value result = call(env, passed);
    json::Value* structured = structured_of(result);
    if (structured == nullptr) return result;
    std::vector<FoundList> lists = find_lists(*structured, limits.cap.lists);
    const bool uncapped = !limits.uncapped_with.empty() && bool_argument(arguments, limits.uncapped_with) &&
                          max_rows == nullptr;
    json::Value marker;
    if (!uncapped) {
      const long long rows =
          max_rows != nullptr ? static_cast<long long>(max_rows->as_number()) : limits.cap.default_rows;
      if (max_rows == nullptr && !limits.cap.deeper_below.empty() &&
          size_after_cut(*structured, lists, rows) > kUnaskedResultBytes) {
        for (FoundList& deeper : lists_below(*structured, limits.cap.deeper_below)) {
          const bool known = std::any_of(lists.begin(), lists.end(),
                                         [&](const FoundList& list) { return list.second == deeper.second; });
          if (!known) lists.push_back(std::move(deeper));
        }
      }
      marker = cut_rows(lists, rows, limits.cap.max_rows);
    }
    if (!fields.empty()) {
      if (auto e = keep_fields(*structured, lists, fields)) return error_result(invalid_arguments(e.message()));
    }
    if (!marker.is_null()) structured->as_object().set("truncated", std::move(marker));
    if (!fields.empty() || structured->find("truncated") != nullptr) renew_text(result, *structured);
    return result;
  };
  return tool;
}

}  // namespace tarn::mcp
