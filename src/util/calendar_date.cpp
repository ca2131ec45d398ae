#include "util/calendar_date.h"

#include <cstdio>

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

// Written by hand rather than with date::format, whose stream machinery
// would be linked into every command and relocated at every start.
std::string format_calendar_date(date::sys_days day) {
  const date::year_month_day ymd{day};
  const int year = static_cast<int>(ymd.year());
  // A year is at least four characters, zero-filled on the left as a
  // right-aligned stream field fills (so -12 is "0-12").
  char year_text[16];
  const int n = std::snprintf(year_text, sizeof year_text, "%d", year);
  std::string out(n < 4 ? static_cast<std::size_t>(4 - n) : 0, '0');
  out.append(year_text, static_cast<std::size_t>(n));
  char rest[32];
  std::snprintf(rest, sizeof rest, "-%02u-%02u", static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  out += rest;
  return out;
}

}  // namespace tarn
