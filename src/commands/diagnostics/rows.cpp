/*
 * Counts array elements at every depth of a JSON text with a small recursive reader that builds no
 * tree. value() dispatches on the first character: array() adds one per element plus that
 * element's own count, and object() sums its values' counts. object() keys those counts by the
 * decoded key, so a repeated key, however it is escaped, keeps only its last count. Strings are
 * scanned, and decoded only when they are keys. Numbers and literals are skipped up to a delimiter
 * without being read. The reader fails on any structural breakage and on text left over after the
 * one value.
 */
#include "commands/diagnostics/rows.h"

#include <map>
#include <optional>
#include <string>

#include "util/utf8.h"

namespace tarn::commands {

namespace {

// A reader of an already validated document that keeps only the counts.
class ElementCounter {
 public:
  explicit ElementCounter(std::string_view text) : s_(text) {}

  // Fails when text follows the value, so "[1] [2]" gives no count.
  std::optional<long long> document() {
    auto count = value();
    space();
    if (!count || p_ != s_.size()) return std::nullopt;
    return count;
  }

 private:
  // Caps nesting so the recursion through value(), array() and object() cannot run the stack out.
  static constexpr int kMaxDepth = 10000;

  void space() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r')) ++p_;
  }
  bool take(char c) {
    space();
    if (p_ < s_.size() && s_[p_] == c) {
      ++p_;
      return true;
    }
    return false;
  }

  std::optional<long long> value() {
    space();
    if (p_ >= s_.size()) return std::nullopt;
    char c = s_[p_];
    if (c == '[') return array();
    if (c == '{') return object();
    // A string holds no elements. A null output pointer only checks that the closing quote is
    // there.
    if (c == '"') return string(nullptr) ? std::optional<long long>(0) : std::nullopt;
    // A number or a literal: skip to the next delimiter.
    std::size_t start = p_;
    // The token's contents are not checked: "1e400" and "true" both count 0, and nothing is
    // converted.
    while (p_ < s_.size() && s_[p_] != ',' && s_[p_] != ']' && s_[p_] != '}' && s_[p_] != ' ' && s_[p_] != '\t' &&
           s_[p_] != '\n' && s_[p_] != '\r') {
      ++p_;
    }
    // An empty token, such as the gap in "[,1]", is an error.
    if (p_ == start) return std::nullopt;
    return 0;
  }

  std::optional<long long> array() {
    if (++depth_ > kMaxDepth) return std::nullopt;
    ++p_;  // '['
    long long total = 0;
    if (!take(']')) {
      do {
        auto inner = value();
        if (!inner) return std::nullopt;
        // Each element adds itself plus its inner count; for example "[1,[2,3]]" gives (1+0)+(1+2)
        // = 4.
        total += 1 + *inner;
      } while (take(','));
      if (!take(']')) return std::nullopt;
    }
    --depth_;
    return total;
  }

  std::optional<long long> object() {
    if (++depth_ > kMaxDepth) return std::nullopt;
    ++p_;  // '{'
    // A later member with the same decoded key overwrites the earlier count, and only the
    // surviving counts are summed at the end.
    std::map<std::string, long long> members;  // the last of repeated keys wins
    if (!take('}')) {
      do {
        space();
        std::string key;
        // A key must be a quoted string; its decoded form is what the map compares.
        if (p_ >= s_.size() || s_[p_] != '"' || !string(&key)) return std::nullopt;
        if (!take(':')) return std::nullopt;
        auto inner = value();
        if (!inner) return std::nullopt;
        members[key] = *inner;
      } while (take(','));
      if (!take('}')) return std::nullopt;
    }
    --depth_;
    long long total = 0;
    for (const auto& [key, count] : members) total += count;
    return total;
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  std::optional<char32_t> hex4() {
    if (p_ + 4 > s_.size()) return std::nullopt;
    char32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      int d = hex(s_[p_ + static_cast<std::size_t>(i)]);
      if (d < 0) return std::nullopt;
      v = v * 16 + static_cast<char32_t>(d);
    }
    p_ += 4;
    return v;
  }

  // Reads a string at '"'; decodes it into `out` when given, so that keys
  // written with different escapes compare equal.
  bool string(std::string* out) {
    ++p_;  // '"'
    while (p_ < s_.size()) {
      char c = s_[p_++];
      if (c == '"') return true;
      if (c != '\\') {
        if (out != nullptr) *out += c;
        continue;
      }
      if (p_ >= s_.size()) return false;
      char e = s_[p_++];
      char plain = 0;
      switch (e) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u': {
          auto unit = hex4();
          if (!unit) return false;
          char32_t rune = *unit;
          // A high surrogate followed by a low one combines as 0x10000 + ((high-0xD800)<<10) +
          // (low-0xDC00); for example D801 then DC37 gives 0x10437.
          if (rune >= 0xD800 && rune < 0xDC00) {
            // A high surrogate pairs with a following low one; alone it
            // stands for U+FFFD, as decoders replace it.
            std::size_t save = p_;
            std::optional<char32_t> low;
            if (p_ + 1 < s_.size() && s_[p_] == '\\' && s_[p_ + 1] == 'u') {
              p_ += 2;
              low = hex4();
            }
            if (low && *low >= 0xDC00 && *low < 0xE000) {
              rune = 0x10000 + ((rune - 0xD800) << 10) + (*low - 0xDC00);
            } else {
              // Rewinds so that the following escape, which was not a low surrogate, is read again
              // as its own character.
              p_ = save;
              rune = 0xFFFD;
            }
          } else if (rune >= 0xDC00 && rune < 0xE000) {
            // A low surrogate with no high one before it also becomes U+FFFD.
            rune = 0xFFFD;
          }
          if (out != nullptr) utf8::append(*out, rune);
          continue;
        }
        default:
          return false;
      }
      if (out != nullptr) *out += plain;
    }
    return false;
  }

  std::string_view s_;
  std::size_t p_ = 0;
  int depth_ = 0;
};

}  // namespace

// Turns any failure of the reader into one fixed error message.
Result<long long> diagnostic_array_elements(std::string_view json_text) {
  auto count = ElementCounter(json_text).document();
  if (!count) return Error::plain("diagnostic JSON decode failed");
  return *count;
}

}  // namespace tarn::commands
