#include "util/clock.h"

#include <date/date.h>

#include <cstdio>
#include <cstdlib>

namespace tarn {

const Clock& system_clock() {
  static const SystemClock clock;
  return clock;
}

// By hand, as "%Y-%m-%dT%H:%M:%SZ" would write it, without the stream
// machinery date::format brings into every command.
std::string format_utc_seconds(std::chrono::system_clock::time_point t) {
  const auto seconds = date::floor<std::chrono::seconds>(t);
  const auto day = date::floor<date::days>(seconds);
  const date::year_month_day ymd{day};
  const date::hh_mm_ss<std::chrono::seconds> time{seconds - day};
  const int year = static_cast<int>(ymd.year());
  char text[48];
  // A year has at least four digits after its sign.
  const int n = std::snprintf(text, sizeof text, "%s%04d-%02u-%02uT%02d:%02d:%02dZ", year < 0 ? "-" : "",
                              std::abs(year), static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                              static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                              static_cast<int>(time.seconds().count()));
  return std::string(text, static_cast<std::size_t>(n));
}

}  // namespace tarn
