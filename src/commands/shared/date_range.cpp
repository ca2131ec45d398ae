#include "commands/shared/date_range.h"

#include "util/calendar_date.h"
#include "util/strings.h"

namespace tarn::commands {

void add_range_flags(cli::FlagSet& flags, RangeFlags& range, long long default_days, bool with_granularity) {
  flags.add_string("from", &range.from, "", "Start date YYYY-MM-DD");
  flags.add_string("to", &range.to, "", "End date YYYY-MM-DD");
  flags.add_int("days", &range.days, default_days, "Trailing inclusive days");
  if (with_granularity) flags.add_string("granularity", &range.granularity, "day", "day, week, or month");
}

Result<DateRange> RangeFlags::values(const Clock& clock) const {
  bool has_from = !trim(from).empty();
  bool has_to = !trim(to).empty();
  if (has_from != has_to) return Error::plain("--from and --to must be supplied together");
  // A blank --from still counts as given here, so that it is reported as
  // an invalid date rather than silently replaced by --days.
  if (!from.empty()) {
    auto start = parse_calendar_date(from);
    if (!start) return Error::plain("invalid --from date");
    auto end = parse_calendar_date(to);
    if (!end) return Error::plain("invalid --to date");
    auto span = (*end - *start).count();
    if (span < 0 || span >= kMaxRangeDays) {
      return Error::plain("date range must be ordered and no longer than 180 days");
    }
    return DateRange{from, to};
  }
  if (days < 1 || days > kMaxRangeDays) return Error::plain("--days must be between 1 and 180");
  auto today = date::floor<date::days>(clock.now());
  return DateRange{format_calendar_date(today - date::days{static_cast<int>(days - 1)}), format_calendar_date(today)};
}

}  // namespace tarn::commands
