/*
 * Turns values into the text of an SVG document: it escapes strings for XML, formats numbers in
 * fixed, three-significant-digit and shortest forms, writes colours as hex, and writes the opening
 * of each document. All three number formatters first go through AppendNonFinite, so NaN and
 * infinities come out as "NaN", "+Inf" and "-Inf" in every form. Fixed and ThreeDigits share
 * Printf, which passes the precision through the * of a printf format. AppendDocumentHead leaves
 * the svg element and the font group open for the caller's content.
 */
#include "charts/svg_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "util/float_text.h"
#include "util/utf8.h"

namespace tarn::charts {

namespace {

// Non-finite numbers are written the way Go's fmt writes them; they only
// arise from degenerate scales, never from decoded JSON.
bool AppendNonFinite(std::string& out, double v) {
  // Called before any digits are made. It appends nothing and returns false for finite values, so
  // callers fall through to their own formatting.
  if (std::isnan(v)) {
    out += "NaN";
  } else if (std::isinf(v)) {
    out += v > 0 ? "+Inf" : "-Inf";
  } else {
    return false;
  }
  return true;
}

// The precision fills the * in the format, so one helper serves both %.*f and %.*g.
std::string Printf(const char* format, int precision, double v) {
  std::string out;
  if (AppendNonFinite(out, v)) return out;
  char buf[400];  // %.2f of the largest double needs 312
  int n = std::snprintf(buf, sizeof buf, format, precision, v);
  out.assign(buf, static_cast<std::size_t>(n));
  return out;
}

bool AllowedInXml(char32_t r) {
  if (r < 0x20) return r == '\t' || r == '\n' || r == '\r';
  return r != 0xfffe && r != 0xffff;
}

}  // namespace

void AppendEscaped(std::string& out, std::string_view s) {
  while (!s.empty()) {
    char c = s[0];
    auto byte = static_cast<unsigned char>(c);
    // Printable ASCII is handled byte by byte without decoding. The five markup characters are
    // replaced and every other byte is copied.
    if (byte >= 0x20 && byte < 0x80) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '\'': out += "&#39;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&#34;"; break;
        default: out += c;
      }
      s.remove_prefix(1);
      continue;
    }
    // Control bytes and bytes from 0x80 up go through the UTF-8 decoder. It reports the sequence
    // length in n, or 0 when the bytes do not form a valid sequence.
    char32_t rune = 0;
    std::size_t n = utf8::decode(s, rune);
    if (n == 0 || !AllowedInXml(rune)) {
      out += "\xef\xbf\xbd";
      // An invalid sequence consumes one byte and yields one U+FFFD. A multibyte character cut
      // after two bytes therefore gives two replacements, as the "cut" test expects.
      n = n == 0 ? 1 : n;
    } else {
      // A valid, allowed character is copied as its original bytes, not re-encoded.
      out.append(s.data(), n);
    }
    s.remove_prefix(n);
  }
}

std::string Escaped(std::string_view s) {
  std::string out;
  AppendEscaped(out, s);
  return out;
}

std::string Fixed(double v, int decimals) { return Printf("%.*f", decimals, v); }

// C's %.3g and Go's agree digit for digit: both round the exact binary value
// half to even and drop trailing zeros.
std::string ThreeDigits(double v) { return Printf("%.*g", 3, v); }

std::string Shortest(double v) {
  std::string out;
  if (AppendNonFinite(out, v)) return out;
  // Zero is handled before shortest_digits, and negative zero keeps its sign as "-0".
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  ShortestDigits shortest = shortest_digits(v);
  if (shortest.negative) out += '-';
  const std::string_view digits = shortest.digits();
  const int exponent = shortest.exponent;
  // exponent is the decimal exponent of the first digit. 1234567 has exponent 6 and takes the
  // exponent form 1.234567e+06, while 123456 has exponent 5 and stays plain.
  if (exponent < -4 || exponent >= 6) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits.substr(1));
    }
    out += exponent < 0 ? "e-" : "e+";
    int magnitude = std::abs(exponent);
    // The exponent always has at least two digits: 1e-5 becomes "1e-05", and 1e100 becomes
    // "1e+100".
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
    return out;
  }
  // The sign is cleared so that only the sign already written above appears in out.
  shortest.negative = false;
  append_plain_decimal(out, shortest);
  return out;
}

std::string HexColour(double red, double green, double blue) {
  static const char hex[] = "0123456789abcdef";
  std::string out = "#";
  for (double channel : {red, green, blue}) {
    double cut = std::trunc(channel);
    // !(cut > 0) sends NaN as well as negative values to 0, and anything above 255 becomes 255. So
    // (-3, 300, 16) gives #00ff10.
    int value = !(cut > 0) ? 0 : cut > 255 ? 255 : static_cast<int>(cut);
    out += hex[value >> 4];
    out += hex[value & 15];
  }
  return out;
}

void AppendDocumentHead(std::string& out, std::string_view title, int width, int height) {
  // Width and height appear both in the size attributes and in the viewBox, so one user unit maps
  // to one unit of the declared size.
  std::string w = std::to_string(width);
  std::string h = std::to_string(height);
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w +
         " " + h + "\" role=\"img\"><title>";
  // Only the title needs escaping; the numbers come from to_string.
  AppendEscaped(out, title);
  out += "</title><rect width=\"" + w + "\" height=\"" + h +
         "\" fill=\"#111827\"/><g font-family=\"sans-serif\" fill=\"#e5e7eb\">";
}

}  // namespace tarn::charts
