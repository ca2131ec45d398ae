// Durations written like "2m", "100ms", "1h30m" or "1.5h".
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/error.h"

namespace tarn {

using Duration = std::chrono::nanoseconds;

// Accepts an optional sign and a sequence of decimal numbers, each with a
// unit of ns, us (or µs), ms, s, m or h; "0" alone needs no unit. Fails with
// `time: invalid duration "<text>"` and similar messages.
Result<Duration> parse_duration(std::string_view text);

// The canonical text: "2m0s", "1h30m0s", "100ms", "1.5s", "0s".
std::string format_duration(Duration d);

}  // namespace tarn
