#include "util/calendar_date.h"

namespace tarn {

namespace {

bool digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int number(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

}  // namespace

std::optional<date::sys_days> parse_calendar_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  std::string_view y = text.substr(0, 4);
  std::string_view m = text.substr(5, 2);
  std::string_view d = text.substr(8, 2);
  if (!digits(y) || !digits(m) || !digits(d)) return std::nullopt;
  date::year_month_day ymd{date::year{number(y)}, date::month{static_cast<unsigned>(number(m))},
                           date::day{static_cast<unsigned>(number(d))}};
  if (!ymd.ok()) return std::nullopt;
  return date::sys_days{ymd};
}

std::string format_calendar_date(date::sys_days day) { return date::format("%F", day); }

}  // namespace tarn
