/*
 * Turns a calendar date or an RFC 3339 time into readable text. A ten-character text is read as a
 * date by parse_calendar_date and named with the date library's weekday. A longer text goes
 * through parse_time, which yields seconds since the epoch, and then through localtime_r, so the
 * day and clock shown follow the local zone. looks_like_date is date_text's success, so both
 * accept the same texts.
 */
#include "view/date_text.h"

#include <cstdio>
#include <ctime>

#include "util/calendar_date.h"

namespace tarn::view {

namespace {

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// weekday counts from Sunday as 0 and month from January as 0, matching the tables and std::tm.
std::string day_text(int weekday, int day, int month, int year) {
  return std::string(kWeekdays[weekday]) + " " + std::to_string(day) + " " + kMonths[month] + " " +
         std::to_string(year);
}

// "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)" as an instant.
std::optional<std::time_t> parse_time(std::string_view text) {
  auto day = parse_calendar_date(text.substr(0, 10));
  if (!day || text.size() < 20 || text[13] != ':' || text[16] != ':') return std::nullopt;
  auto two = [&](std::size_t at) -> int {
    if (at + 2 > text.size() || text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9') return -1;
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
  };
  const int hour = two(11), minute = two(14), second = two(17);
  // A second of 60 is allowed for a leap second.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60) return std::nullopt;
  std::size_t at = 19;
  // Fraction digits are skipped, not read, so the instant is truncated to the second.
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  }
  long offset = 0;
  const std::string_view zone = text.substr(at);
  if (zone != "Z" && zone != "z") {
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') return std::nullopt;
    const int zh = two(at + 1), zm = two(at + 4);
    if (zh < 0 || zm < 0) return std::nullopt;
    // A positive offset means the zone is ahead of UTC, so it is subtracted: 19:37+01:00 is 18:37
    // UTC.
    offset = (zh * 60L + zm) * 60L * (zone[0] == '-' ? -1 : 1);
  }
  const long long days = day->time_since_epoch().count();
  return static_cast<std::time_t>(days * 86400LL + hour * 3600LL + minute * 60LL + second - offset);
}

}  // namespace

std::optional<std::string> date_text(std::string_view text) {
  if (text.size() == 10) {
    auto day = parse_calendar_date(text);
    if (!day) return std::nullopt;
    const date::year_month_day ymd(*day);
    const date::weekday weekday(*day);
    return day_text(static_cast<int>(weekday.c_encoding()), static_cast<int>(static_cast<unsigned>(ymd.day())),
                    static_cast<int>(static_cast<unsigned>(ymd.month())) - 1, static_cast<int>(ymd.year()));
  }
  // parse_time never looks at position 10, so the 'T' is checked here.
  if (text.size() < 20 || text[10] != 'T') return std::nullopt;
  auto instant = parse_time(text);
  if (!instant) return std::nullopt;
  const std::time_t seconds = *instant;
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  // Eight bytes hold "HH:MM" and its terminator.
  char clock[8];
  std::snprintf(clock, sizeof clock, "%02d:%02d", local.tm_hour, local.tm_min);
  return day_text(local.tm_wday, local.tm_mday, local.tm_mon, local.tm_year + 1900) + " " + clock;
}

bool looks_like_date(std::string_view text) { return date_text(text).has_value(); }

}  // namespace tarn::view
