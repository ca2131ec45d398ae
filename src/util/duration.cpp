/*
 * Parses an optional sign and a run of number-and-unit segments into nanoseconds, failing on any
 * total above the largest int64, and formats nanoseconds back in the largest fitting units with
 * trailing fraction zeros removed.
 */
#include "util/duration.h"

#include <limits>

#include "util/quote.h"

namespace tarn {

namespace {

// The bound on every parsed total, so the negated total always fits in int64.
constexpr std::uint64_t kMaxInt64 = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

struct Unit {
  std::string_view name;
  std::uint64_t nanos;
};

constexpr Unit kUnits[] = {
    {"ns", 1},
    {"us", 1000},
    {"\xc2\xb5s", 1000},  // U+00B5 micro sign
    {"\xce\xbcs", 1000},  // U+03BC Greek mu
    {"ms", 1000000},
    {"s", 1000000000ULL},
    {"m", 60ULL * 1000000000ULL},
    {"h", 3600ULL * 1000000000ULL},
};

}  // namespace

Result<Duration> parse_duration(std::string_view text) {
  const std::string original(text);
  auto invalid = [&] { return Error::plain("time: invalid duration " + quote(original)); };
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // "0", "-0" and "+0" are the only inputs accepted without a unit.
  if (s == "0") return Duration(0);
  if (s.empty()) return invalid();
  std::uint64_t total = 0;
  while (!s.empty()) {
    // The integer part.
    std::uint64_t whole = 0;
    std::size_t i = 0;
    bool overflow = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      // Flags overflow when whole*10+digit would pass kMaxInt64; the remaining digits are still
      // consumed before failing.
      if (whole > (kMaxInt64 - static_cast<std::uint64_t>(s[i] - '0')) / 10) overflow = true;
      whole = whole * 10 + static_cast<std::uint64_t>(s[i] - '0');
      ++i;
    }
    bool had_whole = i > 0;
    if (overflow) return invalid();
    s.remove_prefix(i);
    // The fraction.
    std::uint64_t frac = 0;
    double scale = 1;
    bool had_frac = false;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      i = 0;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // Near the bound, further digits are consumed but neither added nor counted in scale, so
        // precision stops there.
        if (frac <= (kMaxInt64 - 9) / 10) {  // digits past precision are dropped
          frac = frac * 10 + static_cast<std::uint64_t>(s[i] - '0');
          scale *= 10;
        }
        ++i;
      }
      had_frac = i > 0;
      s.remove_prefix(i);
    }
    // ".5s" and "5.s" pass, while "." or a unit with no number fails.
    if (!had_whole && !had_frac) return invalid();
    // The unit.
    i = 0;
    while (i < s.size() && s[i] != '.' && (s[i] < '0' || s[i] > '9')) ++i;
    // The unit runs to the next digit or dot, so in "1h30m" the first unit is "h" and "30m" begins
    // the next segment.
    std::string_view unit_text = s.substr(0, i);
    if (unit_text.empty()) return Error::plain("time: missing unit in duration " + quote(original));
    const Unit* unit = nullptr;
    for (const Unit& u : kUnits) {
      // Matching is exact, so "1H" or "1x" names an unknown unit.
      if (u.name == unit_text) unit = &u;
    }
    if (unit == nullptr) {
      return Error::plain("time: unknown unit " + quote(unit_text) + " in duration " + quote(original));
    }
    s.remove_prefix(i);
    if (whole > kMaxInt64 / unit->nanos) return invalid();
    std::uint64_t value = whole * unit->nanos;
    // For "1.5h": whole 1, frac 5, scale 10, so 3600e9 plus 5 times 360e9, 5400e9 nanoseconds in
    // all.
    if (had_frac) value += static_cast<std::uint64_t>(static_cast<double>(frac) * (static_cast<double>(unit->nanos) / scale));
    total += value;
    if (total > kMaxInt64) return invalid();
  }
  auto n = static_cast<std::int64_t>(total);
  return Duration(negative ? -n : n);
}

std::string format_duration(Duration d) {
  std::int64_t n = d.count();
  if (n == 0) return "0s";
  bool negative = n < 0;
  // Negating n+1 before the cast keeps the most negative int64 from overflowing; for n = -5 that
  // is 4, plus 1 gives 5.
  std::uint64_t u = negative ? static_cast<std::uint64_t>(-(n + 1)) + 1 : static_cast<std::uint64_t>(n);
  std::string out;
  // Fractional digits without trailing zeros.
  auto fraction = [](std::uint64_t value, int digits) {
    std::string f(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
      f[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    while (!f.empty() && f.back() == '0') f.pop_back();
    // For 500 over 3 digits, "500" trims to "5", giving ".5"; a zero value gives nothing.
    return f.empty() ? std::string() : "." + f;
  };
  if (u < 1000000000ULL) {
    // Under a second: the largest unit that keeps a whole part.
    if (u < 1000) {
      out = std::to_string(u) + "ns";
    } else if (u < 1000000) {
      out = std::to_string(u / 1000) + fraction(u % 1000, 3) + "\xc2\xb5s";
    } else {
      // 1500000 ns gives 1 and ".5", so "1.5ms".
      out = std::to_string(u / 1000000) + fraction(u % 1000000, 6) + "ms";
    }
  } else {
    std::uint64_t seconds = u / 1000000000ULL;
    std::string secs = std::to_string(seconds % 60) + fraction(u % 1000000000ULL, 9) + "s";
    std::uint64_t minutes = seconds / 60;
    if (minutes == 0) {
      out = secs;
    } else {
      std::uint64_t hours = minutes / 60;
      // Minutes are written whenever hours are, so 3600s gives "1h0m0s" and 90s gives "1m30s".
      out = (hours > 0 ? std::to_string(hours) + "h" : std::string()) + std::to_string(minutes % 60) + "m" + secs;
    }
  }
  return negative ? "-" + out : out;
}

}  // namespace tarn
