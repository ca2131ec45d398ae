#include "charts/host.h"

#include <utility>

#include "json/encode.h"
#include "json/parse.h"
#include "util/try.h"

namespace tarn::charts {
namespace {

constexpr std::string_view kDefinitionsExpression =
    "JSON.stringify(TarnDashboardChartCards.agentDefinitions)";

// The definition's default type, then every own property of the model (a
// "type" of the model wins); Map values are written as objects of their
// entries. An unknown id fails on the missing definition.
constexpr std::string_view kBuildExpression = R"JS((function () {
  var cards = TarnDashboardChartCards;
  var definition = cards.agentDefinitions.find(function (d) { return d.id === tarnChartID; });
  var defaultType = definition.defaultType;
  var model = cards.model(tarnChartID, JSON.parse(tarnPayloadJSON));
  var result = Object.assign({ type: defaultType }, model);
  return JSON.stringify(result, function (key, value) {
    return value instanceof Map ? Object.fromEntries(value) : value;
  });
})())JS";

Error decode_error(std::string_view detail) {
  return Error::plain("cannot decode chart definitions: " + std::string(detail));
}

Result<std::string> text_field(const json::Object& object, std::string_view key, size_t index) {
  const json::Value* value = object.find(key);
  if (value == nullptr || value->is_null()) return std::string();
  if (!value->is_string()) {
    return decode_error("definition " + std::to_string(index) + ": " + std::string(key) + " is not a text");
  }
  return std::string(value->as_string());
}

Result<std::vector<std::string>> text_list(const json::Object& object, std::string_view key, size_t index) {
  std::vector<std::string> texts;
  const json::Value* value = object.find(key);
  if (value == nullptr || value->is_null()) return texts;
  bool ok = value->is_array();
  if (ok) {
    for (const auto& item : value->as_array()) {
      if (!item.is_string()) {
        ok = false;
        break;
      }
      texts.emplace_back(item.as_string());
    }
  }
  if (!ok) {
    return decode_error("definition " + std::to_string(index) + ": " + std::string(key) +
                        " is not a list of texts");
  }
  return texts;
}

Result<Definition> decode_definition(const json::Value& value, size_t index) {
  if (!value.is_object()) return decode_error("definition " + std::to_string(index) + " is not an object");
  const json::Object& object = value.as_object();
  Definition d;
  std::pair<std::string_view, std::string*> texts[] = {
      {"id", &d.id},
      {"title", &d.title},
      {"description", &d.description},
      {"endpoint", &d.endpoint},
      {"defaultType", &d.default_type},
  };
  for (auto& [key, field] : texts) {
    TRY_ASSIGN(*field, text_field(object, key, index));
  }
  std::pair<std::string_view, std::vector<std::string>*> lists[] = {
      {"requiredParameters", &d.required_parameters},
      {"catalogIds", &d.catalog_ids},
      {"supportedTypes", &d.supported_types},
  };
  for (auto& [key, field] : lists) {
    TRY_ASSIGN(*field, text_list(object, key, index));
  }
  if (const json::Value* settings = object.find("settings"); settings != nullptr && !settings->is_null()) {
    bool ok = settings->is_array();
    if (ok) {
      for (const auto& setting : settings->as_array()) {
        if (!setting.is_object()) {
          ok = false;
          break;
        }
        d.settings.push_back(setting);
      }
    }
    if (!ok) return decode_error("definition " + std::to_string(index) + ": settings is not a list of objects");
  }
  return d;
}

json::Value text_array(const std::vector<std::string>& texts) {
  json::Array array;
  array.reserve(texts.size());
  for (const auto& text : texts) array.emplace_back(text);
  return array;
}

}  // namespace

std::string encode_options(const Options& options) {
  json::Value settings;
  if (options.settings) {
    json::Object map;
    for (const auto& [key, value] : *options.settings) map.set(key, value);
    settings = std::move(map);
  }
  return json::encode(json::Object::record({
      {"from", options.from},
      {"to", options.to},
      {"granularity", options.granularity},
      {"settings", std::move(settings)},
  }));
}

json::Value to_json(const Definition& d) {
  auto object = json::Object::record({
      {"id", d.id},
      {"title", d.title},
      {"description", d.description},
      {"endpoint", d.endpoint},
      {"defaultType", d.default_type},
  });
  if (!d.settings.empty()) object.set("settings", json::Array(d.settings));
  if (!d.required_parameters.empty()) object.set("requiredParameters", text_array(d.required_parameters));
  if (!d.catalog_ids.empty()) object.set("catalogIds", text_array(d.catalog_ids));
  if (!d.supported_types.empty()) object.set("supportedTypes", text_array(d.supported_types));
  return object;
}

Result<std::vector<Definition>> decode_definitions(std::string_view json_text) {
  auto parsed = json::parse(json_text);
  if (!parsed) return parsed.error().wrap("cannot decode chart definitions");
  std::vector<Definition> definitions;
  if (parsed->is_null()) return definitions;
  if (!parsed->is_array()) return decode_error("not a list");
  for (const auto& item : parsed->as_array()) {
    TRY_ASSIGN(Definition definition, decode_definition(item, definitions.size()));
    definitions.push_back(std::move(definition));
  }
  return definitions;
}

Result<std::vector<Definition>> Definitions(const Engine& engine, const ContextPtr& ctx) {
  TRY_ASSIGN(auto text, engine.evaluate(ctx, encode_options({}), {}, kDefinitionsExpression));
  TRY_ASSIGN(auto definitions, decode_definitions(text));
  for (auto& d : definitions) {
    if (d.supported_types.empty()) d.supported_types = {"bar", "line"};
    // The geography charts can always be drawn on the world map.
    if (d.id == "sales_geography" || d.id == "reddit_ads_geography") d.supported_types = {"bar", "map"};
  }
  return definitions;
}

Result<std::string> Build(const Engine& engine, const ContextPtr& ctx, std::string_view id,
                          std::string_view payload, std::string_view from, std::string_view to,
                          std::string_view granularity,
                          const std::optional<std::map<std::string, std::string>>& settings) {
  if (!json::valid(payload)) return Error::plain("invalid chart payload");
  Options options{std::string(from), std::string(to), std::string(granularity), settings};
  std::vector<Global> globals{
      {"tarnChartID", std::string(id)},
      {"tarnPayloadJSON", std::string(payload)},
  };
  return engine.evaluate(ctx, encode_options(options), globals, kBuildExpression);
}

Result<json::Array> FilterEvents(std::string_view answer, std::string_view from, std::string_view to) {
  TRY_ASSIGN(const json::Value parsed, json::parse(answer));
  json::Array kept;
  if (parsed.is_null()) return kept;
  if (!parsed.is_object()) return Error::plain("timeline events: the answer is not an object");
  const json::Value* events = parsed.find("events");
  if (events == nullptr || events->is_null()) return kept;
  if (!events->is_array()) return Error::plain("timeline events: events is not a list");
  for (const auto& event : events->as_array()) {
    if (event.is_null()) continue;  // no dates, so never in range
    if (!event.is_object()) return Error::plain("timeline events: an event is not an object");
    auto text = [&](std::string_view key) {
      const json::Value* value = event.find(key);
      return value != nullptr ? value->string_or() : std::string_view();
    };
    std::string_view date = text("date");
    std::string_view start_date = text("startDate");
    std::string_view end_date = text("endDate");
    std::string_view start = !start_date.empty() ? start_date : date;
    std::string_view end = !end_date.empty() ? end_date : start;
    if (start.size() < 10 || end.size() < 10) continue;
    // Byte-wise: YYYY-MM-DD prefixes of dates and timestamps compare by day.
    if (start.substr(0, 10) <= to && end.substr(0, 10) >= from) kept.push_back(event);
  }
  return kept;
}

}  // namespace tarn::charts
