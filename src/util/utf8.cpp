/*
 * Decodes and encodes single UTF-8 sequences. decode checks the lead byte and bounds the second
 * byte per lead byte, which refuses overlong forms, surrogates and values above U+10FFFF.
 * sequence_length is decode with the code point dropped, and append writes a code point back as
 * one to four bytes.
 */
#include "util/utf8.h"

#include <string>

namespace tarn::utf8 {

std::size_t decode(std::string_view s, char32_t& rune) noexcept {
  // Set first, so every return of 0 leaves U+FFFD.
  rune = 0xfffd;
  if (s.empty()) return 0;
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(0);
  if (c < 0x80) {
    rune = c;
    return 1;
  }
  std::size_t n = 0;
  char32_t r = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xbf;
  if (c >= 0xc2 && c <= 0xdf) {
    n = 2;
    r = c & 0x1f;
  } else if (c >= 0xe0 && c <= 0xef) {
    n = 3;
    r = c & 0x0f;
    if (c == 0xe0) lo = 0xa0;
    if (c == 0xed) hi = 0x9f;  // no surrogates
  } else if (c >= 0xf0 && c <= 0xf4) {
    n = 4;
    r = c & 0x07;
    if (c == 0xf0) lo = 0x90;
    if (c == 0xf4) hi = 0x8f;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  if (b(1) < lo || b(1) > hi) return 0;
  // For C3 A9, r starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
  r = (r << 6) | (b(1) & 0x3f);
  for (std::size_t i = 2; i < n; ++i) {
    if ((b(i) & 0xc0) != 0x80) return 0;
    r = (r << 6) | (b(i) & 0x3f);
  }
  rune = r;
  return n;
}

std::size_t sequence_length(std::string_view s) noexcept {
  char32_t rune = 0;
  return decode(s, rune);
}

void append(std::string& out, char32_t r) {
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xc0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3f));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xe0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (r & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (r & 0x3f));
  }
}

}  // namespace tarn::utf8
