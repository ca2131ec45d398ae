// The date flags of the data, summary and chart commands: --from/--to, or
// --days counted back from today in UTC, at most 180 days either way.
#pragma once

#include <string>

#include "cli/flags.h"
#include "cli/option_declaration.h"
#include "util/clock.h"
#include "util/error.h"

namespace tarn::commands {

inline constexpr long long kMaxRangeDays = 180;

struct DateRange {
  std::string from;  // YYYY-MM-DD
  std::string to;
};

struct RangeFlags {
  std::string from;
  std::string to;
  long long days = 7;
  std::string granularity = "day";  // passed to the service unchecked

  // The dates the flags name, with "today" taken from `clock`.
  Result<DateRange> values(const Clock& clock) const;
};

// Registers --from, --to, --days (default `default_days`) and, when asked,
// --granularity on `flags`; `range` must outlive the parse.
void add_range_flags(cli::FlagSet& flags, RangeFlags& range, long long default_days, bool with_granularity);

// The same options as declarations bound to the `Range` field of a
// command's options record, seven days by default.
template <class Options, RangeFlags Options::*Range>
void declare_range_options(cli::OptionTable<Options>& table, bool with_granularity) {
  using cli::OptionType;
  table.push_back({{"from", OptionType::Text, "Start date YYYY-MM-DD"},
                   [](Options& o) -> std::string& { return (o.*Range).from; }});
  table.push_back({{"to", OptionType::Text, "End date YYYY-MM-DD"},
                   [](Options& o) -> std::string& { return (o.*Range).to; }});
  // The range is checked as it is resolved: --days only when no dates are given.
  table.push_back({cli::left_to_command({"days", OptionType::Integer, "Trailing inclusive days", "7", {}, 1, kMaxRangeDays}),
                   [](Options& o) -> long long& { return (o.*Range).days; }});
  if (with_granularity) {
    // Sent to the service as given.
    table.push_back({cli::left_to_command({"granularity", OptionType::Text, "day, week, or month", "day", {"day", "week", "month"}}),
                     [](Options& o) -> std::string& { return (o.*Range).granularity; }});
  }
}

}  // namespace tarn::commands
