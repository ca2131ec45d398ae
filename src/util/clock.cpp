#include "util/clock.h"

#include <date/date.h>

namespace tarn {

const Clock& system_clock() {
  static const SystemClock clock;
  return clock;
}

std::string format_utc_seconds(std::chrono::system_clock::time_point t) {
  return date::format("%Y-%m-%dT%H:%M:%SZ", date::floor<std::chrono::seconds>(t));
}

}  // namespace tarn
