#include "json/text_scan.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "util/utf8.h"

namespace tarn::json {

namespace {

int hex4(const char* p) {
  int v = 0;
  for (int i = 0; i < 4; ++i) {
    char c = p[i];
    v <<= 4;
    if (c >= '0' && c <= '9') {
      v |= c - '0';
    } else if (c >= 'a' && c <= 'f') {
      v |= c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      v |= c - 'A' + 10;
    } else {
      return -1;
    }
  }
  return v;
}

// The bytes scan_string looks at one by one, without and with HTML escaping:
// the quote, the backslash, control characters, non-ASCII, and <, >, &.
struct NotedBytes {
  bool noted[2][256];
  constexpr NotedBytes() : noted() {
    for (int c = 0; c < 256; ++c) {
      const bool noted_plain = c < 0x20 || c >= 0x80 || c == '"' || c == '\\';
      noted[0][c] = noted_plain;
      noted[1][c] = noted_plain || c == '<' || c == '>' || c == '&';
    }
  }
};
constexpr NotedBytes kNoted;

// The first noted byte at or after `p`, or `end`; sixteen bytes at a time.
const char* next_noted(const char* p, const char* end, bool escape_html) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i last_control = _mm_set1_epi8(0x1f);
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i gt = _mm_set1_epi8('>');
  const __m128i amp = _mm_set1_epi8('&');
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i noted = _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash));
    noted = _mm_or_si128(noted, _mm_cmpeq_epi8(_mm_max_epu8(bytes, last_control), last_control));
    if (escape_html) {
      noted = _mm_or_si128(noted, _mm_or_si128(_mm_cmpeq_epi8(bytes, lt),
                                               _mm_or_si128(_mm_cmpeq_epi8(bytes, gt), _mm_cmpeq_epi8(bytes, amp))));
    }
    // Non-ASCII bytes have their high bit set: movemask takes them as they are.
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(noted) | _mm_movemask_epi8(bytes));
    if (mask != 0) return p + __builtin_ctz(mask);
    p += 16;
  }
#endif
  const bool* noted = kNoted.noted[escape_html ? 1 : 0];
  while (p < end && !noted[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

// A whole number of up to 15 digits: exact in a double.
bool is_short_integer(std::string_view token) {
  if (!token.empty() && token[0] == '-') token.remove_prefix(1);
  if (token.empty() || token.size() > 15) return false;
  for (char c : token) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

StringScan scan_string(const char* p, const char* end, bool escape_html) {
  StringScan scan{nullptr, true, false};
  bool html = false;   // it holds <, > or & to escape
  bool other = false;  // and something else that is not written as it stands
  const char* q = p + 1;
  while (true) {
    q = next_noted(q, end, escape_html);
    if (q >= end) {  // not reached in valid text
      scan.after = end;
      scan.as_is = false;
      return scan;
    }
    const auto c = static_cast<unsigned char>(*q);
    if (c == '"') {
      scan.after = q + 1;
      scan.only_html = html && !other;
      return scan;
    }
    if (c == '\\') {
      scan.escaped = true;
      const char e = q + 1 < end ? q[1] : 'u';
      if (e != '"' && e != '\\' && e != 'b' && e != 'f' && e != 'n' && e != 'r' && e != 't') {
        scan.as_is = false;
        other = true;
      }
      q += 2;  // an escaped quote or backslash is passed over
      continue;
    }
    if (c >= 0x80) {
      const std::size_t n = utf8::sequence_length(std::string_view(q, static_cast<std::size_t>(end - q)));
      // U+2028 and U+2029 are written escaped.
      if (n == 0 || (n == 3 && c == 0xe2 && static_cast<unsigned char>(q[1]) == 0x80 &&
                     (static_cast<unsigned char>(q[2]) & 0xfe) == 0xa8)) {
        scan.as_is = false;
        other = true;
        ++q;
      } else {
        q += n;
      }
      continue;
    }
    scan.as_is = false;  // <, > or & escaped, or a raw control character
    if (c == '<' || c == '>' || c == '&') {
      html = true;
    } else {
      other = true;
    }
    ++q;
  }
}

bool decode_string(const char*& p, const char* end, std::string& out) {
  out.clear();
  ++p;  // opening quote
  while (true) {
    const char* run = p;
    while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20 &&
           static_cast<unsigned char>(*p) < 0x80) {
      ++p;
    }
    out.append(run, static_cast<std::size_t>(p - run));
    if (p == end) return false;
    auto c = static_cast<unsigned char>(*p);
    if (c == '"') {
      ++p;
      return true;
    }
    if (c < 0x20) return false;
    if (c >= 0x80) {
      std::size_t n = utf8::sequence_length(std::string_view(p, static_cast<std::size_t>(end - p)));
      if (n == 0) {
        out += "\xef\xbf\xbd";
        ++p;
      } else {
        out.append(p, n);
        p += n;
      }
      continue;
    }
    // An escape.
    if (end - p < 2) return false;
    char e = p[1];
    p += 2;
    switch (e) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        if (end - p < 4) return false;
        int cp = hex4(p);
        if (cp < 0) return false;
        p += 4;
        char32_t rune = static_cast<char32_t>(cp);
        if (cp >= 0xd800 && cp < 0xdc00) {
          // A high surrogate pairs only with an escaped low one.
          int low = end - p >= 6 && p[0] == '\\' && p[1] == 'u' ? hex4(p + 2) : -1;
          if (low >= 0xdc00 && low < 0xe000) {
            rune = 0x10000 + ((static_cast<char32_t>(cp) - 0xd800) << 10) + (static_cast<char32_t>(low) - 0xdc00);
            p += 6;
          } else {
            rune = 0xfffd;
          }
        } else if (cp >= 0xdc00 && cp < 0xe000) {
          rune = 0xfffd;
        }
        utf8::append(out, rune);
        break;
      }
      default: return false;
    }
  }
}

std::string_view as_written_digits(std::string_view token) {
  // One pass over a token the grammar matched: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE]...)?
  const char* const begin = token.data();
  const char* const end = begin + token.size();
  const char* p = begin;
  if (p < end && *p == '-') ++p;
  const char* const whole = p;
  while (p < end && *p >= '0' && *p <= '9') ++p;
  const auto whole_digits = static_cast<std::size_t>(p - whole);
  if (whole_digits == 0 || whole_digits > 15) return {};
  if (p == end) return token;  // a whole number, exact in a double
  if (*p != '.') return {};     // an exponent
  const char* const fraction = ++p;
  while (p < end && *p >= '0' && *p <= '9') ++p;
  if (p != end) return {};  // an exponent
  // Dropping a fraction's trailing zeros keeps the number as it is.
  const char* last = end;
  while (last > fraction && last[-1] == '0') --last;
  if (last == fraction) return token.substr(0, static_cast<std::size_t>(fraction - 1 - begin));
  std::size_t significant = whole_digits + static_cast<std::size_t>(last - fraction);
  if (whole_digits == 1 && *whole == '0') {
    const char* first = fraction;
    while (*first == '0') ++first;
    if (first - fraction > 5) return {};  // below 1e-6: written with an exponent
    significant = static_cast<std::size_t>(last - first);
  }
  if (significant > 15) return {};
  return token.substr(0, static_cast<std::size_t>(last - begin));
}

bool number_value(std::string_view token, double& out) {
  const bool negative = !token.empty() && token[0] == '-';
  if (is_short_integer(token)) {
    long long whole = 0;
    for (char c : token.substr(negative ? 1 : 0)) whole = whole * 10 + (c - '0');
    auto d = static_cast<double>(whole);
    out = negative ? -d : d;
    return true;
  }
  double d = 0;
  auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), d);
  if (ec == std::errc::result_out_of_range) {
    // Tiny magnitudes round to zero; huge ones do not fit.
    if (std::isinf(std::strtod(std::string(token).c_str(), nullptr))) return false;
    d = negative ? -0.0 : 0.0;
  } else if (ec != std::errc() || ptr != token.data() + token.size()) {
    return false;
  }
  out = d;
  return true;
}

}  // namespace tarn::json
