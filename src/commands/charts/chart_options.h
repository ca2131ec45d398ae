// The options of `charts get|export <chart-id>`: parsed and checked against
// the chart's definition before anything is asked of the service, then the
// chart settings and the query of the chart's payload.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "charts/host.h"
#include "cli/option_declaration.h"
#include "commands/shared/date_range.h"
#include "util/error.h"
#include "util/query_string.h"
#include "util/writer.h"

namespace tarn::commands {

struct ChartOptions {
  std::string sub;  // "get" or "export"
  std::string chart_id;
  const charts::Definition* chart = nullptr;  // set once the id is found among the definitions
  std::string project;  // as given; resolved later
  RangeFlags range;
  std::string format = "json";
  std::string country;
  std::string type;
  std::string output;
  bool json = true;  // accepted for symmetry with other commands; no effect
  std::vector<std::string> settings;  // every --setting, in order
  std::string style;  // --type, else the chart's default type
};

inline constexpr const char* kChartsUsage =
    "usage: tarn charts list|get|export <chart-id> [--project slug] [--from date --to date] [--setting name=value]";

// The options of `charts get` and `charts export`, declared once: the
// chart id (a positional word), then the options after it.
const cli::OptionTable<ChartOptions>& chart_option_table();

// `words` are those after "charts" and start with "get" or "export" and the
// chart id. Finds the chart, parses the options after the id (the flag set
// writes its own messages to `err`) and checks them (check_chart_options).
Result<ChartOptions> parse_chart_options(const std::vector<std::string>& words,
                                         const std::vector<charts::Definition>& definitions, Writer& err);

// Finds the chart of `options.chart_id` among `definitions`, then checks
// the options in a fixed order: left-over words, --output for export,
// --format, the style, --granularity, a required --country, the form of
// --country. Sets `chart` and `style`.
Error check_chart_options(ChartOptions& options, const std::vector<charts::Definition>& definitions,
                          const std::vector<std::string>& left_over = {});

// The accepted --setting values, name to value: each must be name=value
// with a value that one of the chart's settings offers; a later one of the
// same name wins.
Result<std::map<std::string, std::string>> accept_chart_settings(const charts::Definition& chart,
                                                                 const std::vector<std::string>& settings);

// The query of the chart's payload and of the extra requests made for it.
// The service is always asked for days; the scripts make weeks and months.
QueryParams chart_query(const ChartOptions& options, const std::string& project, const DateRange& range);

}  // namespace tarn::commands
