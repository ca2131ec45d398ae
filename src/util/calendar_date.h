// Calendar dates written as YYYY-MM-DD, as users type them in options and
// as the service's date parameters and series use them.
#pragma once

#include <date/date.h>

#include <optional>
#include <string>
#include <string_view>

namespace tarn {

// Exactly four year digits, two month digits and two day digits of a real
// date; nothing before or after.
std::optional<date::sys_days> parse_calendar_date(std::string_view text);

std::string format_calendar_date(date::sys_days day);

}  // namespace tarn
