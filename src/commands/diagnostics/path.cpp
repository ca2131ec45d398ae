/*
 * Decides whether one diagnostic GET path may be requested by checking rules in a fixed order and
 * returning the first broken rule's message. The raw text must be a relative path made of plain
 * bytes. Its path part must equal one audited route exactly, and the decoded query may carry only
 * that route's fields, each once and non-empty. Route-specific rules then check the product, a
 * date range of at most seven days, the limit against the remaining row budget, the Reddit scope
 * and the platform list.
 */
#include "commands/diagnostics/path.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "util/strings.h"
#include "util/url.h"

namespace tarn::commands {

namespace {

// One audited route: its exact path and the query names it accepts.
struct AuditedRoute {
  std::string_view path;
  std::vector<std::string_view> fields;  // besides "product"
};

const std::array<AuditedRoute, 4>& audited_routes() {
  static const std::array<AuditedRoute, 4> routes{{
      {"/api/socials/audience", {"start_date", "end_date", "platform"}},
      {"/api/socials/events-page", {"start_date", "end_date", "limit", "offset", "platform"}},
      {"/api/steam-page/calendar", {}},
      {"/api/reddit/report-breakdowns", {"start_date", "end_date", "scope_type", "scope_id", "breakdown", "mode", "limit"}},
  }};
  return routes;
}

constexpr std::array<std::string_view, 10> kAuditedPlatforms{
    "x", "steam", "reddit", "tiktok", "twitch", "discord", "twitter", "youtube", "facebook", "instagram"};

// Upper bound for "offset" on the routes that check it.
constexpr long long kMaxOffset = 1000000;

// Plain ASCII ranges, independent of the C locale.
bool is_alnum(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Bytes a URL parser leaves in a path as they are. Anything else (a percent
// escape, a blank, a non-ASCII byte) has an escaped form that differs from
// the plain one.
bool is_plain_path_byte(unsigned char c) {
  if (is_alnum(c)) return true;
  switch (c) {
    case '-': case '.': case '_': case '~': case '/':
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';':
    case '=': case ':': case '@': case '[': case ']':
      return true;
    default:
      return false;
  }
}

// Rule 1: a relative reference with no scheme, host, user information or
// fragment, whose path needs no escaping, without a backslash anywhere.
bool is_unescaped_relative(std::string_view text, std::string_view path_part) {
  for (unsigned char c : text) {
    // Control bytes, DEL, backslash and "#" are refused anywhere in the text, query included.
    if (c < 0x20 || c == 0x7f || c == '\\' || c == '#') return false;
  }
  if (starts_with(path_part, "//")) return false;  // names a host (and perhaps user information)
  for (unsigned char c : path_part) {
    // The path part must be plain, so an escape such as "%63" in place of "c" is refused rather
    // than decoded; the query is not held to this set.
    if (!is_plain_path_byte(c)) return false;
  }
  // A colon before the first slash would make a scheme ("http:...") or an
  // unparsable first segment.
  std::string_view first_segment = path_part.substr(0, path_part.find('/'));
  return first_segment.find(':') == std::string_view::npos;
}

using QueryValues = std::map<std::string, std::vector<std::string>>;

// The query split into decoded names and values; pieces without a name are
// skipped, a piece holding ";" or a malformed escape fails.
std::optional<QueryValues> parse_query(std::string_view query) {
  QueryValues values;
  // Example: "a=1&&b" gives a:["1"] and b:[""], and the empty middle piece is skipped. A repeated
  // name collects into one list, which the caller rejects when it holds more than one value.
  for (const std::string& piece : split(query, "&")) {
    if (piece.empty()) continue;
    if (piece.find(';') != std::string::npos) return std::nullopt;
    std::size_t eq = piece.find('=');
    std::string_view raw_name = std::string_view(piece).substr(0, eq);
    std::string_view raw_value = eq == std::string::npos ? std::string_view() : std::string_view(piece).substr(eq + 1);
    auto name = unescape(raw_name, true);
    auto value = unescape(raw_value, true);
    if (!name || !value) return std::nullopt;
    values[*name].push_back(*value);
  }
  return values;
}

bool matches_product(std::string_view s) {
  // Accepts 1 to 100 bytes of ASCII letters, digits, "_" or "-", so "." is refused.
  if (s.empty() || s.size() > 100) return false;
  for (unsigned char c : s) {
    if (!is_alnum(c) && c != '_' && c != '-') return false;
  }
  return true;
}

bool matches_reddit_ad_id(std::string_view s) {
  // Accepts 1 to 30 ASCII digits.
  if (s.empty() || s.size() > 30) return false;
  for (unsigned char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A decimal integer of digits only, within [low, high].
bool decimal_in_range(std::string_view s, long long low, long long high) {
  // The 18-digit cap keeps `value` below 10^18, inside long long, so the accumulation cannot
  // overflow. A 20-digit limit is refused by length.
  if (s.empty() || s.size() > 18) return false;
  long long value = 0;
  for (unsigned char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= low && value <= high;
}

// Returns -1 on any non-digit. The caller must keep `at + count` within `s`, which parse_date does
// by checking the size first.
int digits(std::string_view s, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    value = value * 10 + (s[i] - '0');
  }
  return value;
}

// Days since 1970-01-01 of a valid YYYY-MM-DD date.
std::optional<long long> parse_date(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  int year = digits(s, 0, 4);
  int month = digits(s, 5, 2);
  int day = digits(s, 8, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1) return std::nullopt;
  static constexpr int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // For example, 2028 is a leap year, so February gets 29 days there.
  int last = kDaysIn[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day > last) return std::nullopt;
  // Days from civil (proleptic Gregorian).
  long long y = year - (month <= 2 ? 1 : 0);
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  long long mp = (month + 9) % 12;
  long long doy = (153 * mp + 2) / 5 + day - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

Error validate_diagnostic_path(std::string_view path, long long remaining_rows) {
  std::size_t question = path.find('?');
  std::string_view path_part = path.substr(0, question);
  std::string_view query = question == std::string_view::npos ? std::string_view() : path.substr(question + 1);

  // Runs on the whole text so that control bytes and "#" in the query are caught too.
  if (!is_unescaped_relative(path, path_part)) {
    return Error::plain("diagnostic requires an unescaped audited relative path");
  }

  const AuditedRoute* route = nullptr;
  for (const AuditedRoute& candidate : audited_routes()) {
    // The comparison is byte for byte, so a trailing slash, a missing leading slash, upper case or
    // a ".." segment matches no route.
    if (candidate.path == path_part) route = &candidate;
  }
  if (route == nullptr) return Error::plain("diagnostic route is not audited");

  auto values = parse_query(query);
  if (!values) return Error::plain("invalid diagnostic query");

  for (const auto& [name, list] : *values) {
    bool allowed = name == "product";
    for (std::string_view field : route->fields) allowed = allowed || name == field;
    // Each name must be "product" or one of the route's fields, given once with a non-empty value.
    // A second "product" or an "offset=" fails here.
    if (!allowed || list.size() != 1 || list.front().empty()) {
      return Error::plain("diagnostic query field invalid or not audited");
    }
  }
  auto get = [&](const std::string& name) -> std::optional<std::string> {
    auto it = values->find(name);
    if (it == values->end()) return std::nullopt;
    return it->second.front();
  };

  auto product = get("product");
  if (!product || !matches_product(*product)) return Error::plain("diagnostic requires an explicit project");

  // Every route except the calendar needs both dates.
  if (route->path != "/api/steam-page/calendar") {
    auto start_text = get("start_date");
    auto end_text = get("end_date");
    auto start = start_text ? parse_date(*start_text) : std::nullopt;
    auto end = end_text ? parse_date(*end_text) : std::nullopt;
    // The range is inclusive: 2026-10-01 to 2026-10-07 differs by 6 and passes, while 10-08
    // differs by 7 and fails.
    if (!start || !end || *end < *start || *end - *start > 6) {
      return Error::plain("diagnostic requires an ordered date range of at most seven days");
    }
  }

  if (route->path == "/api/socials/events-page" || route->path == "/api/reddit/report-breakdowns") {
    auto limit = get("limit");
    // Leading zeros are allowed, so "limit=040" passes with exactly 40 rows remaining.
    if (!limit || !decimal_in_range(*limit, 1, remaining_rows)) {
      return Error::plain("diagnostic limit exceeds remaining row budget");
    }
    // "offset" is optional; when present it must be from 0 to 1000000.
    if (auto offset = get("offset"); offset && !decimal_in_range(*offset, 0, kMaxOffset)) {
      return Error::plain("invalid diagnostic offset");
    }
  }

  if (route->path == "/api/reddit/report-breakdowns") {
    auto scope_id = get("scope_id");
    // An empty optional never equals a string, so a missing scope_type, breakdown or mode fails
    // here.
    if (get("scope_type") != "ad" || !scope_id || !matches_reddit_ad_id(*scope_id) || get("breakdown") != "country" ||
        get("mode") != "rows") {
      return Error::plain("diagnostic Reddit read requires ad ID, country and rows mode");
    }
  }

  if (auto platform = get("platform")) {
    // Each comma-separated item must match a listed name exactly, so an empty item from ",," or a
    // trailing comma fails, as does upper case.
    for (const std::string& item : split(*platform, ",")) {
      bool audited = false;
      for (std::string_view known : kAuditedPlatforms) audited = audited || item == known;
      if (!audited) return Error::plain("diagnostic platform is not audited");
    }
  }
  // An empty Error means the path passed every rule.
  return {};
}

}  // namespace tarn::commands
