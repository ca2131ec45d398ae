/*
 * Checks the formatter under several TZ settings, switching the process's zone for each case
 * through a scoped TimeZone object.
 */
#include "util/rfc3339.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace tarn {
namespace {

// Sets the process's time zone for one test and puts the old one back.
class TimeZone {
 public:
  explicit TimeZone(const char* tz) {
    // The getenv text is copied into old_ before setenv can change it; an unset TZ leaves old_
    // empty, so the destructor unsets TZ again.
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~TimeZone() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(FormatRfc3339NanoLocal, FractionAndZone) {
  using namespace std::chrono;
  // 2026-10-01T12:00:00Z
  const system_clock::time_point noon{seconds(1790856000)};
  struct Case {
    const char* tz;
    system_clock::time_point at;
    const char* text;
  };
  // POSIX TZ strings invert the sign, so XST-02:30 is 2:30 east of UTC and XST+05 five hours west;
  // one nanosecond before noon checks the carry into the previous second.
  const Case cases[] = {
      {"UTC0", noon, "2026-10-01T12:00:00Z"},
      {"UTC0", noon + milliseconds(500), "2026-10-01T12:00:00.5Z"},
      {"UTC0", noon + nanoseconds(1), "2026-10-01T12:00:00.000000001Z"},
      {"UTC0", noon + nanoseconds(123456780), "2026-10-01T12:00:00.12345678Z"},
      {"XST-02:30", noon, "2026-10-01T14:30:00+02:30"},
      {"XST+05", noon - nanoseconds(1), "2026-10-01T06:59:59.999999999-05:00"},
  };
  for (const Case& c : cases) {
    TimeZone zone(c.tz);
    EXPECT_EQ(format_rfc3339_nano_local(c.at), c.text) << c.tz;
  }
}

}  // namespace
}  // namespace tarn
