// The request path of an operation call: its {name} segments filled with
// the given values, then the query string in key order.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace tarn::runner {

// The names of the {name} segments of `path`, in path order.
std::vector<std::string> path_parameters(std::string_view path);

// Fills every {name} segment of `path`. A value must not be empty, ".",
// "..", or hold "/" or "\"; it is escaped as a path segment.
Result<std::string> fill_path(const std::string& path, const std::map<std::string, std::string>& values);

// "?" and the query, keys in order, the values of one key as given, keys
// and values form-encoded; empty for no parameters.
std::string query_suffix(const std::map<std::string, std::vector<std::string>>& query);

}  // namespace tarn::runner
