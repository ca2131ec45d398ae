/*
 * Formats an instant as RFC 3339 text in the process's local time zone, with a trimmed nanosecond
 * fraction and a numeric offset or Z.
 */
#include "util/rfc3339.h"

#include <ctime>
#include <cstdio>

namespace tarn {

std::string format_rfc3339_nano_local(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  auto since_epoch = duration_cast<nanoseconds>(t.time_since_epoch());
  // floor rather than truncation keeps the fraction non-negative before the epoch: minus one
  // nanosecond gives whole -1 s and nanos 999999999.
  auto whole = floor<seconds>(since_epoch);
  long long nanos = (since_epoch - whole).count();
  std::time_t seconds_value = static_cast<std::time_t>(whole.count());
  std::tm local{};
  localtime_r(&seconds_value, &local);

  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
  std::string out = buffer;
  if (nanos != 0) {
    char fraction[32];
    std::snprintf(fraction, sizeof fraction, ".%09lld", nanos);
    std::string digits = fraction;
    while (digits.back() == '0') digits.pop_back();
    out += digits;
  }
  // tm_gmtoff is seconds east of UTC: -18000 gives -05:00 and 9000 gives +02:30; any zone at
  // offset zero prints Z.
  long offset = local.tm_gmtoff;
  if (offset == 0) {
    out += 'Z';
  } else {
    char sign = offset < 0 ? '-' : '+';
    if (offset < 0) offset = -offset;
    char zone[40];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", sign, offset / 3600, (offset / 60) % 60);
    out += zone;
  }
  return out;
}

}  // namespace tarn
