// The instant unit tests run at: the time of their fixed clocks and of the
// expiry of their test tokens (header only; not part of the program).
#pragma once

#include <chrono>

#include <date/date.h>

namespace tarn::testing {

// 2025-03-12, a Wednesday, 14:05:09 UTC.
inline std::chrono::system_clock::time_point test_now() {
  using namespace std::chrono;
  return date::sys_days{date::year{2025} / 3 / 12} + hours{14} + minutes{5} + seconds{9};
}

}  // namespace tarn::testing
