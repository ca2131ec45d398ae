#include "util/quote.h"

#include <cstdio>

#include "util/utf8.h"

namespace tarn {

bool is_printable(char32_t r) {
  // Besides controls, this rejects invisible, format, separator, surrogate, private-use and
  // noncharacter code points.
  if (r < 0x20 || r == 0x7f) return false;
  if (r >= 0x80 && r <= 0x9f) return false;  // C1 controls
  switch (r) {
    case 0xad:    // soft hyphen
    case 0x2028:  // line and paragraph separators
    case 0x2029:
    case 0xfeff:  // byte order mark
      return false;
    default: break;
  }
  if (r >= 0x200b && r <= 0x200f) return false;  // zero-width and direction marks
  if (r >= 0x202a && r <= 0x202e) return false;  // bidirectional embedding
  if (r >= 0x2060 && r <= 0x206f) return false;  // invisible operators
  if (r >= 0xd800 && r <= 0xdfff) return false;
  if (r >= 0xe000 && r <= 0xf8ff) return false;  // private use
  if (r >= 0xfff9 && r <= 0xfffb) return false;
  if (r == 0xfffe || r == 0xffff || r > 0x10ffff) return false;
  // Planes 15 and 16 are private use; anything past 0x10ffff was already rejected by the check
  // above.
  if (r >= 0xf0000) return false;                // supplementary private use
  return true;
}

std::string quote(std::string_view s) {
  std::string out = "\"";
  char buf[16];
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t r = 0;
    std::size_t n = utf8::decode(s.substr(i), r);
    // decode returns 0 for a byte that starts no valid sequence. Only that one byte is escaped,
    // and decoding resumes at the next byte.
    if (n == 0) {
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(s[i]));
      out += buf;
      ++i;
      continue;
    }
    switch (r) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      default:
        if (is_printable(r)) {
          out.append(s.substr(i, n));
        } else if (r < 0x80) {
          std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(r));
          out += buf;
        } else if (r < 0x10000) {
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(r));
          out += buf;
        } else {
          std::snprintf(buf, sizeof buf, "\\U%08x", static_cast<unsigned>(r));
          out += buf;
        }
    }
    i += n;
  }
  out += '"';
  return out;
}

}  // namespace tarn
