// Dates and times as a person reads them, in the local time zone (TZ).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarn::view {

// "2026-12-11" → "Fri 11 Dec 2026"; an RFC 3339 time → "Wed 16 Dec 2026 19:37"
// in the local zone. Nothing for any other text.
std::optional<std::string> date_text(std::string_view text);

// Whether `text` is a calendar date or an RFC 3339 time (what date_text reads).
bool looks_like_date(std::string_view text);

}  // namespace tarn::view
