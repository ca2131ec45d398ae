#include "commands/shared/date_range.h"

#include <gtest/gtest.h>

#include "testing/command_fixture.h"

namespace tarn::commands {
namespace {

using testing::test_now;

TEST(RangeFlagsTest, ResolvesOrRefuses) {
  struct Case {
    std::vector<std::string> args;
    const char* from;  // expected dates, or
    const char* to;
    const char* message;  // the expected error
  };
  const Case cases[] = {
      {{}, "2025-03-06", "2025-03-12", ""},
      {{"--days", "1"}, "2025-03-12", "2025-03-12", ""},
      {{"--days=180"}, "2024-09-14", "2025-03-12", ""},
      {{"--days", "0"}, "", "", "--days must be between 1 and 180"},
      {{"--days", "181"}, "", "", "--days must be between 1 and 180"},
      {{"--days", "-3"}, "", "", "--days must be between 1 and 180"},
      {{"--from", "2025-01-01", "--to", "2025-06-29"}, "2025-01-01", "2025-06-29", ""},
      {{"--from", "2025-01-01", "--to", "2025-06-30"}, "", "", "date range must be ordered and no longer than 180 days"},
      {{"--from", "2025-01-02", "--to", "2025-01-01"}, "", "", "date range must be ordered and no longer than 180 days"},
      {{"--from", "2025-01-01", "--to", "2025-01-01"}, "2025-01-01", "2025-01-01", ""},
      // Explicit dates win even over a --days that is out of bounds.
      {{"--from", "2024-02-29", "--to", "2024-03-01", "--days", "0"}, "2024-02-29", "2024-03-01", ""},
      {{"--from", "2025-01-01"}, "", "", "--from and --to must be supplied together"},
      {{"--to", "2025-01-01"}, "", "", "--from and --to must be supplied together"},
      {{"--from", "2025-01-01", "--to", ""}, "", "", "--from and --to must be supplied together"},
      {{"--from", "   "}, "", "", "invalid --from date"},
      {{"--from", "2025-02-30", "--to", "2025-03-01"}, "", "", "invalid --from date"},
      {{"--from", "2025-01-01", "--to", "2023-02-29"}, "", "", "invalid --to date"},
      {{"--from", "2025-1-01", "--to", "2025-01-02"}, "", "", "invalid --from date"},
      {{"--from", " 2025-01-01", "--to", "2025-01-02"}, "", "", "invalid --from date"},
      {{"--from", "2025-01-01", "--to", "2025-01-02T00:00"}, "", "", "invalid --to date"},
      {{"--from", "２025-01-01", "--to", "2025-01-02"}, "", "", "invalid --from date"},
  };
  FixedClock clock(test_now());
  for (const Case& c : cases) {
    cli::FlagSet flags("wishlists history");
    RangeFlags range;
    add_range_flags(flags, range, 7, true);
    StringWriter err;
    ASSERT_FALSE(flags.parse(c.args, err));
    auto dates = range.values(clock);
    std::string where = ::testing::PrintToString(c.args);
    if (*c.message != '\0') {
      ASSERT_FALSE(dates) << where;
      EXPECT_EQ(dates.error().message(), c.message) << where;
    } else {
      ASSERT_TRUE(dates) << where << ": " << dates.error().message();
      EXPECT_EQ(dates->from, c.from) << where;
      EXPECT_EQ(dates->to, c.to) << where;
    }
  }
}

TEST(RangeFlagsTest, TodayIsTheUtcDate) {
  using namespace std::chrono;
  // One second before and at midnight UTC.
  auto midnight = date::sys_days{date::year{2025} / 1 / 1};
  RangeFlags range;
  range.days = 2;
  auto before = range.values(FixedClock(midnight - seconds{1}));
  auto at = range.values(FixedClock(midnight));
  ASSERT_TRUE(before && at);
  EXPECT_EQ(before->from + " " + before->to, "2024-12-30 2024-12-31");
  EXPECT_EQ(at->from + " " + at->to, "2024-12-31 2025-01-01");
}

TEST(RangeFlagsTest, GranularityOnlyWhenAsked) {
  StringWriter err;
  cli::FlagSet with("timeline");
  RangeFlags a;
  add_range_flags(with, a, 7, true);
  ASSERT_FALSE(with.parse({"--granularity", "fortnight"}, err));
  EXPECT_EQ(a.granularity, "fortnight");  // the service judges it

  cli::FlagSet without("socials recent");
  RangeFlags b;
  add_range_flags(without, b, 7, false);
  Error e = without.parse({"--granularity", "week"}, err);
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message(), "flag provided but not defined: -granularity");
}

}  // namespace
}  // namespace tarn::commands
