// The hand-written date texts must stay what date::format writes, across the
// years a stream field would pad, sign or widen.
#include <date/date.h>
#include <gtest/gtest.h>

#include "util/calendar_date.h"
#include "util/clock.h"

namespace tarn {
namespace {

TEST(DateText, MatchesTheLibraryFormatter) {
  using std::chrono::seconds;
  for (int y : {-12345, -1000, -12, -1, 0, 7, 99, 999, 1000, 1969, 1970, 2024, 9999, 10000, 32767}) {
    for (unsigned month : {1u, 2u, 12u}) {
      const date::sys_days day{date::year{y} / date::month{month} / date::day{month == 2 ? 28u : 31u}};
      EXPECT_EQ(format_calendar_date(day), date::format("%F", day)) << y;
    }
  }
  // A system clock time point reaches about 292 years either side of 1970.
  for (int y : {1700, 1969, 1970, 2024, 2261}) {
    for (unsigned month : {1u, 12u}) {
      const date::sys_days day{date::year{y} / date::month{month} / date::day{31u}};
      for (auto time : {seconds{0}, seconds{86399}, seconds{3723}}) {
        const std::chrono::system_clock::time_point t{day + time + std::chrono::milliseconds{999}};
        EXPECT_EQ(format_utc_seconds(t), date::format("%Y-%m-%dT%H:%M:%SZ", date::floor<seconds>(t))) << y;
      }
    }
  }
}

}  // namespace
}  // namespace tarn
