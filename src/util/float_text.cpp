/*
 * Finds the shortest digits that read back as the same finite double by formatting it with
 * std::to_chars in scientific form and splitting off the exponent. append_plain_decimal then
 * writes those digits without an exponent, placing the point by that exponent.
 */
#include "util/float_text.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace tarn {

ShortestDigits shortest_digits(double value) {
  ShortestDigits out;
  out.negative = std::signbit(value);
  // Negative zero keeps negative set, so it is laid out as "-0".
  if (value == 0) {
    out.buffer[0] = '0';
    out.length = 1;
    return out;
  }
  char buf[64];
  // With no precision given, to_chars writes the shortest round-trip form, for example 1500 as
  // "1.5e+03".
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  std::size_t e = sci.find('e');
  std::string_view exponent = sci.substr(e + 1);
  // from_chars rejects a leading '+', so it is removed; "1.5e+03" gives exponent 3 and the digits
  // "15".
  if (!exponent.empty() && exponent[0] == '+') exponent.remove_prefix(1);
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), out.exponent);
  for (char c : sci.substr(0, e)) {
    if (c != '.') out.buffer[out.length++] = c;
  }
  return out;
}

void append_plain_decimal(std::string& out, const ShortestDigits& d) {
  const std::string_view digits = d.digits();
  if (d.negative) out += '-';
  // For 0.000001 (digits "1", exponent -6), point is -5, so five zeros follow "0." before the
  // digit. For 1500, point is 4 and two zeros are appended. For 12.5, point is 2, giving "12.5".
  int point = d.exponent + 1;  // digits before the decimal point
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out.append(digits.substr(0, static_cast<std::size_t>(point)));
    out += '.';
    out.append(digits.substr(static_cast<std::size_t>(point)));
  }
}

}  // namespace tarn
