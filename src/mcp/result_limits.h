// What keeps a tool's results small, put around its call: the row cap of
// its lists (argument "max_rows") and the field selection (argument
// "fields"), both in its input schema, both applied to the structured
// result after the call, with the text content made anew from it.
#pragma once

#include <string_view>

#include "json/value.h"
#include "mcp/row_cap.h"
#include "mcp/tool.h"

namespace tarn::mcp {

struct ResultLimits {
  RowCap cap;           // no lists: no "max_rows"
  bool fields = true;   // offers "fields"
  // A switch argument that turns the row cap off unless "max_rows" is given
  // too (catalog_call's "all", bounded by bytes instead).
  std::string_view uncapped_with;
};

Tool with_result_limits(Tool tool, ResultLimits limits);

// Sets the `truncated` marker of a successful result's structured content
// and makes its text content anew.
void set_truncated(json::Value& result, json::Value marker);

}  // namespace tarn::mcp
