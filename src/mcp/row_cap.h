// A row cap on the lists of a tool's structured result: a list longer than
// the cap keeps its first rows, and a `truncated` marker says which lists
// were cut, how many rows were returned, how many there were, and the
// argument (with the value to pass) that fetches more.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/value.h"

namespace tarn::mcp {

struct RowCap {
  // Dotted paths of the lists; a "*" segment stands for every member of an
  // object. A path the result does not hold is passed over.
  std::vector<std::string_view> lists;
  long long default_rows = 50;
  long long max_rows = 1000;
  // A result whose shape the tool does not know (a service answer): when it
  // would still pass kUnaskedResultBytes once `lists` are cut, every list
  // below this path that is reached through objects is cut too.
  std::string_view deeper_below;
};

// What a result may weigh when the call did not ask for more.
inline constexpr std::size_t kUnaskedResultBytes = 64 * 1024;

// A list of a result, by its path.
using FoundList = std::pair<std::string, json::Array*>;

// The lists of `document` that `paths` name, in path order.
std::vector<FoundList> find_lists(json::Value& document, const std::vector<std::string_view>& paths);

// The lists below `path` of `document` reached through objects only (not
// through the rows of another list), depth first.
std::vector<FoundList> lists_below(json::Value& document, std::string_view path);

// The encoded size of `document` once each of `lists` keeps `rows` rows.
std::size_t size_after_cut(const json::Value& document, const std::vector<FoundList>& lists, long long rows);

// Cuts each of `lists` to `rows`; the marker, or null when none was longer.
// `max_rows` is the most the argument "max_rows" may ask for.
json::Value cut_rows(const std::vector<FoundList>& lists, long long rows, long long max_rows);

}  // namespace tarn::mcp
