// The chart script host: chart definitions and chart models computed by the
// dashboard's own chart scripts, each call in a fresh script instance, and
// the selection of timeline events for a chart's range.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charts/script_engine.h"
#include "json/value.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::charts {

// The parameters of one script run, as the scripts read them.
struct Options {
  std::string from;         // YYYY-MM-DD or empty
  std::string to;           // YYYY-MM-DD or empty
  std::string granularity;  // day, week, month or empty (the scripts then use day)
  // Card settings; none at all is written as null, unlike an empty map.
  std::optional<std::map<std::string, std::string>> settings;
};

// {"from":…,"to":…,"granularity":…,"settings":…}
std::string encode_options(const Options& options);

// One chart definition.
struct Definition {
  std::string id;
  std::string title;
  std::string description;
  std::string endpoint;
  std::string default_type;
  std::vector<json::Value> settings;  // the scripts' setting objects, as they are
  std::vector<std::string> required_parameters;
  std::vector<std::string> catalog_ids;
  std::vector<std::string> supported_types;
};

// The JSON form: id, title, description, endpoint, defaultType, then
// settings, requiredParameters, catalogIds and supportedTypes when not empty.
json::Value to_json(const Definition& definition);

// Decodes the scripts' definition list (other properties are ignored).
Result<std::vector<Definition>> decode_definitions(std::string_view json_text);

// The chart definitions in the scripts' order, with their supported types
// completed: bar and line when the script gives none; bar and map for the
// sales and Reddit Ads geography charts.
Result<std::vector<Definition>> Definitions(const Engine& engine, const ContextPtr& ctx);

// The chart model of chart `id` made from `payload` (the endpoint's answer)
// as JSON text: the chart's default type under "type", then the model's own
// properties; Map values become objects. A payload that is not JSON fails
// with "invalid chart payload" before any script runs.
Result<std::string> Build(const Engine& engine, const ContextPtr& ctx, std::string_view id,
                          std::string_view payload, std::string_view from, std::string_view to,
                          std::string_view granularity,
                          const std::optional<std::map<std::string, std::string>>& settings);

// The events of a timeline-events answer ({"events": [...]}) that overlap
// the range from..to (YYYY-MM-DD), in the answer's order.
Result<json::Array> FilterEvents(std::string_view answer, std::string_view from, std::string_view to);

}  // namespace tarn::charts
