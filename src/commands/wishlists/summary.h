// `tarn wishlists summary`: the wishlist additions of a period (by default
// the last complete Monday-to-Sunday week), whether every day of it was
// observed, and optionally the comparison with the period before.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "commands/shared/date_range.h"
#include "json/value.h"
#include "util/clock.h"
#include "util/context.h"
#include "util/error.h"
#include "util/writer.h"

namespace tarn::commands {

struct WishlistTotals {
  double additions = 0;
  double tracked = 0;
  double untracked = 0;
  double deletions = 0;
  double net_change = 0;
  long long observed_days = 0;
  long long expected_days = 0;
  bool complete = false;
  std::string from;
  std::string to;

  // Keys in field order.
  json::Value to_json() const;
};

// The Monday-to-Sunday week before the current one, by the calendar of the
// IANA time zone `zone` ("" and "UTC" mean UTC). On a Monday that is the
// week that ended yesterday.
Result<DateRange> last_complete_week(std::chrono::system_clock::time_point now, std::string_view zone);

// Sums the days from `from` to `to` (both included) of a timeline answer's
// daily series. Fails on a day that appears twice within the period.
Result<WishlistTotals> summarize_wishlists(std::string_view body, const std::string& from, const std::string& to);

struct WishlistSummaryOptions {
  std::string project;
  RangeFlags range;
  std::string period;
  std::string compare;
  std::string timezone = "UTC";
  std::string week_start = "monday";
  bool json = true;
  bool no_input = true;
};

// `tarn wishlists summary`, declared once.
const cli::CommandDeclaration<WishlistSummaryOptions>& wishlists_summary_command();

// The summary document.
json::Value wishlist_summary_document(const std::string& project, const std::string& host,
                                      std::chrono::system_clock::time_point now, const std::string& period_timezone,
                                      const WishlistTotals& current, const WishlistTotals* previous);

}  // namespace tarn::commands
