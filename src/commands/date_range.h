// The date flags of the data, summary and chart commands: --from/--to, or
// --days counted back from today in UTC, at most 180 days either way.
#pragma once

#include <string>

#include "cli/flags.h"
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

}  // namespace tarn::commands
