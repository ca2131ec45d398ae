#include "mcp/row_cap.h"

#include <algorithm>

#include "json/encode.h"
#include "util/strings.h"

namespace tarn::mcp {

namespace {

void find_at(json::Value& value, const std::vector<std::string>& segments, std::size_t next, std::string path,
             std::vector<FoundList>& found) {
  if (next == segments.size()) {
    if (value.is_array()) found.emplace_back(std::move(path), &value.as_array());
    return;
  }
  if (!value.is_object()) return;
  const std::string prefix = path.empty() ? std::string() : path + ".";
  if (segments[next] == "*") {
    for (json::Member& member : value.as_object()) {
      find_at(member.value, segments, next + 1, prefix + std::string(member.key()), found);
    }
    return;
  }
  if (json::Value* child = value.find(segments[next])) {
    find_at(*child, segments, next + 1, prefix + segments[next], found);
  }
}

void lists_at(json::Value& value, const std::string& path, std::vector<FoundList>& found) {
  if (value.is_array()) {
    found.emplace_back(path, &value.as_array());
    return;
  }
  if (!value.is_object()) return;
  for (json::Member& member : value.as_object()) {
    lists_at(member.value, path.empty() ? std::string(member.key()) : path + "." + std::string(member.key()), found);
  }
}

}  // namespace

std::vector<FoundList> lists_below(json::Value& document, std::string_view path) {
  std::vector<FoundList> found;
  json::Value* at = &document;
  for (const std::string& segment : split(path, ".")) {
    at = at->is_object() ? at->find(segment) : nullptr;
    if (at == nullptr) return found;
  }
  lists_at(*at, std::string(path), found);
  return found;
}

std::size_t size_after_cut(const json::Value& document, const std::vector<FoundList>& lists, long long rows) {
  std::size_t size = json::encode(document).size();
  const auto cap = static_cast<std::size_t>(std::max(rows, 0LL));
  for (const auto& [path, list] : lists) {
    for (std::size_t i = cap; i < list->size(); ++i) size -= json::encode((*list)[i]).size() + 1;  // and its comma
  }
  return size;
}

std::vector<FoundList> find_lists(json::Value& document, const std::vector<std::string_view>& paths) {
  std::vector<FoundList> found;
  for (std::string_view path : paths) find_at(document, split(path, "."), 0, std::string(), found);
  return found;
}

json::Value cut_rows(const std::vector<FoundList>& lists, long long rows, long long max_rows) {
  const auto cap = static_cast<std::size_t>(std::max(rows, 0LL));
  json::Array cut;
  std::size_t total = 0;
  for (const auto& [path, list] : lists) {
    if (list->size() <= cap) continue;
    total = std::max(total, list->size());
    list->resize(cap);
    cut.push_back(json::Value(path));
  }
  if (cut.empty()) return json::Value();
  const long long value = std::min(static_cast<long long>(total), max_rows);
  std::string names;
  for (const json::Value& path : cut) names += (names.empty() ? "" : ", ") + std::string(path.as_string());
  std::string message = "returned the first " + std::to_string(cap) + " of " + std::to_string(total) + " rows of " +
                        names + "; ";
  message += static_cast<long long>(total) <= max_rows
                 ? "call again with max_rows=" + std::to_string(value) + " for all of them"
                 : "max_rows=" + std::to_string(max_rows) +
                       " is the most one call returns: ask for less (a shorter date range, filters)";
  return json::Object{{"argument", "max_rows"}, {"lists", std::move(cut)}, {"message", message},
                      {"returned", cap},        {"total", total},           {"value", value}};
}

}  // namespace tarn::mcp
