#include "mcp/read_tool_limits.h"

#include <string_view>
#include <utility>

#include "mcp/result_limits.h"

namespace tarn::mcp {

namespace {

// The lists of each tool's result, and how many rows one call returns
// unless it asks for more. A day is a row of the series, so 180 rows hold
// the longest date range; the defaults keep the usual reads to a few KB.
// The chart tool keeps its document whole: it is what the image shows.
// The short answers (projects, data status) take neither.
const std::pair<std::string_view, ResultLimits> kReadLimits[] = {
    {"context", {}},
    {"wishlists_summary", {}},
    {"wishlists_history", {{{"data.rows"}, 50, 400}}},
    {"wishlists_geography", {{{"data.countries"}, 50, 300}}},
    {"steam_traffic", {{{"data.*.series"}, 100, 400}}},
    {"socials_recent", {{{"data.events"}, 50, 500}}},
    {"radar_mentions", {{{"data.mentions"}, 50, 500}}},
    {"timeline", {{{"data.events", "data.series"}, 50, 400}}},
    {"reddit_summary", {{{"data.campaigns"}, 50, 500}}},
    {"achievements", {{{"milestones", "source.achievements.unlocks"}, 20, 500}}},
    {"charts_list", {{{"charts"}, 12, 200}}},
};

}  // namespace

std::vector<Tool> with_read_limits(std::vector<Tool> tools) {
  for (Tool& tool : tools) {
    for (const auto& [name, limits] : kReadLimits) {
      if (tool.name == name) tool = with_result_limits(std::move(tool), limits);
    }
  }
  return tools;
}

}  // namespace tarn::mcp
