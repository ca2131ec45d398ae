// Instants as RFC 3339 text.
#pragma once

#include <chrono>
#include <string>

namespace tarn {

// "2026-10-01T14:05:09.12345+02:00": the local time zone ("Z" when it is
// UTC), nanoseconds with trailing zeros dropped (no fraction when whole).
std::string format_rfc3339_nano_local(std::chrono::system_clock::time_point t);

}  // namespace tarn
