/*
 * Provides string helpers: Unicode-aware trimming built on utf8::decode and is_unicode_space, plus
 * splitting, joining, prefix tests, ASCII lower-casing and replacement. trim returns a view into
 * the caller's text, so that text must outlive the result.
 */
#include "util/strings.h"

#include "util/utf8.h"

namespace tarn {

bool is_unicode_space(char32_t r) {
  switch (r) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

namespace {

// Length of the white-space rune at the start of `s`, or 0.
std::size_t leading_space(std::string_view s) {
  char32_t r = 0;
  std::size_t n = utf8::decode(s, r);
  // A decode length of 0 counts as no space, which ends trim's loop.
  return n > 0 && is_unicode_space(r) ? n : 0;
}

// Length of the white-space rune at the end of `s`, or 0.
std::size_t trailing_space(std::string_view s) {
  // Tries tails of one to four bytes, the longest UTF-8 sequence; the first tail that decodes
  // whole as one rune decides, so a three-byte rune is found after the one- and two-byte tails
  // fail.
  for (std::size_t n = 1; n <= 4 && n <= s.size(); ++n) {
    std::string_view tail = s.substr(s.size() - n);
    char32_t r = 0;
    if (utf8::decode(tail, r) == n) return is_unicode_space(r) ? n : 0;
  }
  return 0;
}

}  // namespace

std::string_view trim(std::string_view s) {
  while (std::size_t n = leading_space(s)) s.remove_prefix(n);
  while (std::size_t n = trailing_space(s)) s.remove_suffix(n);
  return s;
}

std::vector<std::string> split(std::string_view s, std::string_view separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    // Empty parts are kept: "a,,b" split at "," gives a, an empty part and b, and empty input
    // gives one empty part.
    std::size_t at = s.find(separator, start);
    if (at == std::string_view::npos) {
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, at - start));
    start = at + separator.size();
  }
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

// substr clamps to the size of s, so a prefix longer than s never compares equal.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string to_lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    std::size_t at = s.find(from, start);
    // An empty `from` would match at every position, so it leaves s unchanged; matches are taken
    // left to right without overlap, so "aaa" with "aa" replaced by "b" gives "ba".
    if (at == std::string_view::npos || from.empty()) break;
    out.append(s.substr(start, at - start));
    out.append(to);
    start = at + from.size();
  }
  out.append(s.substr(start));
  return out;
}

std::string first_non_empty(std::initializer_list<std::string_view> texts) {
  for (std::string_view t : texts) {
    std::string_view trimmed = trim(t);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return {};
}

}  // namespace tarn
