/*
 * Upper-cases text rune by rune. The string overload passes ASCII bytes straight through and
 * decodes the rest with utf8::decode. Each code point is then mapped through range checks that
 * apply fixed offsets or even/odd pair rules.
 */
#include "util/text_case.h"

#include "util/utf8.h"

namespace tarn::text {

namespace {

bool odd(char32_t r) { return (r & 1U) != 0; }

}  // namespace

char32_t to_upper(char32_t r) noexcept {
  if (r < 0x80) return r >= 'a' && r <= 'z' ? r - 0x20 : r;
  if (r < 0x100) {
    if (r == 0xb5) return 0x39c;                        // micro sign
    if (r == 0xff) return 0x178;                        // y with diaeresis
    if (r >= 0xe0 && r <= 0xfe && r != 0xf7) return r - 0x20;
    return r;
  }
  if (r < 0x180) {  // Latin Extended-A: upper/lower pairs, with a parity break
    // Checked before the parity rule below, which would map U+0131 to U+0130 and U+017F to U+017E.
    if (r == 0x131) return 'I';                         // dotless i
    if (r == 0x17f) return 'S';                         // long s
    if (r == 0x130 || r == 0x138 || r == 0x149 || r == 0x178) return r;
    // In these two runs the capital is odd and the small letter even, so U+013A gives U+0139;
    // elsewhere small letters are odd, so U+0101 gives U+0100.
    if ((r >= 0x139 && r <= 0x148) || (r >= 0x179 && r <= 0x17e)) return odd(r) ? r : r - 1;
    return odd(r) ? r - 1 : r;
  }
  if (r < 0x250) {  // Latin Extended-B: the regular pairs
    if (r >= 0x1cd && r <= 0x1dc) return odd(r) ? r : r - 1;
    if (r == 0x1dd) return 0x18e;
    if ((r >= 0x1de && r <= 0x1ef) || (r >= 0x1f8 && r <= 0x21f) || (r >= 0x222 && r <= 0x233)) {
      return odd(r) ? r - 1 : r;
    }
    return r;
  }
  if (r >= 0x370 && r < 0x400) {  // Greek
    if (r == 0x3ac) return 0x386;
    if (r >= 0x3ad && r <= 0x3af) return r - 0x25;
    // Tested before the U+03B1–U+03CB run, where subtracting 0x20 would give U+03A2 instead of
    // U+03A3.
    if (r == 0x3c2) return 0x3a3;                       // final sigma
    if (r >= 0x3b1 && r <= 0x3cb) return r - 0x20;
    if (r == 0x3cc) return 0x38c;
    if (r == 0x3cd || r == 0x3ce) return r - 0x3f;
    return r;
  }
  if (r >= 0x400 && r < 0x530) {  // Cyrillic and its supplement
    if (r >= 0x430 && r <= 0x44f) return r - 0x20;
    // U+0450–U+045F map 0x50 down, onto U+0400–U+040F.
    if (r >= 0x450 && r <= 0x45f) return r - 0x50;
    if (r == 0x4cf) return 0x4c0;
    if (r >= 0x4c1 && r <= 0x4ce) return odd(r) ? r : r - 1;
    if ((r >= 0x460 && r <= 0x481) || (r >= 0x48a && r <= 0x4bf) || (r >= 0x4d0 && r <= 0x52f)) {
      return odd(r) ? r - 1 : r;
    }
    return r;
  }
  if (r >= 0x561 && r <= 0x586) return r - 0x30;  // Armenian
  if ((r >= 0x1e00 && r <= 0x1e95) || (r >= 0x1ea0 && r <= 0x1eff)) return odd(r) ? r - 1 : r;
  return r;
}

std::string to_upper(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    auto c = static_cast<unsigned char>(s[0]);
    if (c < 0x80) {
      out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
      s.remove_prefix(1);
      continue;
    }
    char32_t rune = 0;
    std::size_t n = utf8::decode(s, rune);
    utf8::append(out, to_upper(rune));
    // A length of 0 from decode still moves one byte, so the loop always ends.
    s.remove_prefix(n == 0 ? 1 : n);
  }
  return out;
}

}  // namespace tarn::text
