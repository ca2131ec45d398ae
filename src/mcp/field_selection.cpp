#include "mcp/field_selection.h"

#include "cli/output.h"
#include "util/quote.h"
#include "util/strings.h"

namespace tarn::mcp {

namespace {

std::string keys_of(const json::Value& value) {
  if (!value.is_object()) return "no fields";
  std::string keys;
  for (const json::Member& m : value.as_object()) keys += (keys.empty() ? "" : ", ") + std::string(m.key());
  return keys.empty() ? "no fields" : keys;
}

// The values of `paths` in `value`, keyed by path; `found[i]` tells
// whether paths[i] was there.
json::Object selected(const json::Value& value, const std::vector<std::string>& paths, std::vector<bool>& found) {
  json::Object kept;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    auto at = cli::select_fields(value, paths[i]);
    if (!at) continue;
    kept.set(paths[i], std::move(*at));
    found[i] = true;
  }
  return kept;
}

}  // namespace

Result<std::vector<std::string>> field_paths(std::string_view selection) {
  std::vector<std::string> paths = split(selection, ",");
  for (const std::string& path : paths) {
    if (path.empty()) return Error::plain("argument \"fields\": " + quote(selection) + " holds an empty path");
  }
  return paths;
}

Error keep_fields(json::Value& document, const std::vector<FoundList>& lists, const std::vector<std::string>& paths) {
  if (lists.empty()) {
    std::vector<bool> found(paths.size(), false);
    json::Object kept = selected(document, paths, found);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      if (!found[i]) {
        // The command line's message, and what there is to choose from.
        auto failure = cli::select_fields(document, paths[i]);
        return Error::plain(failure.error().message() + "; the result has " + keys_of(document));
      }
    }
    document = std::move(kept);
    return {};
  }
  // A path that some row holds is kept where it is; one that no row holds
  // is a mistake (the lists of one result may hold rows of other shapes).
  std::vector<bool> found(paths.size(), false);
  std::string names;
  std::string row_keys;
  bool any_rows = false;
  for (const auto& [path, rows] : lists) {
    names += (names.empty() ? "" : ", ") + path;
    if (!rows->empty() && !any_rows) row_keys = keys_of(rows->front());
    any_rows = any_rows || !rows->empty();
    for (json::Value& row : *rows) row = selected(row, paths, found);
  }
  if (!any_rows) return {};
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!found[i]) {
      return Error::plain("unknown field " + quote(paths[i]) + ": no row of " + names + " has it; a row has " +
                          row_keys);
    }
  }
  return {};
}

}  // namespace tarn::mcp
