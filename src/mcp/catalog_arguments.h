// The arguments of a catalog_call decoded into the runner's invocation.
//
// An agent's arguments are data, never options: path keys must name a
// {parameter} of the operation's path, query keys only ever become query
// parameters, and nothing an agent sends can set the runner's settings that
// reach local files (input, output, upload), its format or its time limit.
// A GET carries no body.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "catalog/operation.h"
#include "json/value.h"
#include "runner/invocation.h"
#include "util/error.h"

namespace tarn::mcp {

// With "all", the most bytes of rows gathered unless "max_bytes" asks
// otherwise, and the most it may ask for.
inline constexpr std::size_t kDefaultAllBytes = 256 * 1024;
inline constexpr std::size_t kMaxAllBytes = 2 * 1024 * 1024;

struct CatalogArguments {
  runner::Invocation invocation;  // body starts from the operation's defaults
  std::string project;            // empty: the selected project, where one is needed
};

// Fails with a message naming the argument at fault (and, for a path key,
// the keys the operation allows).
Result<CatalogArguments> decode_catalog_arguments(const catalog::Operation& operation, const json::Object& arguments);

}  // namespace tarn::mcp
