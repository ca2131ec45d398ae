#include "runner/operation_path.h"

#include "util/query_string.h"
#include "util/strings.h"
#include "util/url.h"

namespace tarn::runner {

namespace {

// The name inside a "{name}" segment.
std::string_view parameter_name(std::string_view segment) {
  while (!segment.empty() && (segment.front() == '{' || segment.front() == '}')) segment.remove_prefix(1);
  while (!segment.empty() && (segment.back() == '{' || segment.back() == '}')) segment.remove_suffix(1);
  return segment;
}

}  // namespace

std::vector<std::string> path_parameters(std::string_view path) {
  std::vector<std::string> names;
  for (const std::string& segment : split(path, "/")) {
    if (starts_with(segment, "{")) names.emplace_back(parameter_name(segment));
  }
  return names;
}

Result<std::string> fill_path(const std::string& path, const std::map<std::string, std::string>& values) {
  std::string out = path;
  for (const std::string& segment : split(path, "/")) {
    if (!starts_with(segment, "{")) continue;
    const std::string_view name = parameter_name(segment);
    auto it = values.find(std::string(name));
    const std::string value = it == values.end() ? std::string() : it->second;
    if (value.empty()) return Error::plain("--" + std::string(name) + " is required");
    // A value must stay one segment of this route: no walking up, no new segments.
    if (value == "." || value == ".." || value.find('/') != std::string::npos ||
        value.find('\\') != std::string::npos) {
      return Error::plain("invalid --" + std::string(name) + " path value");
    }
    out = replace_all(out, segment, escape_path_segment(value));
  }
  return out;
}

std::string query_suffix(const std::map<std::string, std::vector<std::string>>& query) {
  QueryParams params;
  for (const auto& [key, values] : query) {
    for (const std::string& value : values) params.emplace_back(key, value);
  }
  if (params.empty()) return {};
  return "?" + encode_query(std::move(params));
}

}  // namespace tarn::runner
