/*
 * Checks and converts the number syntax the rasteriser accepts. number_prefix_length scans that
 * grammar by hand, and parse_number requires the prefix to cover the whole text before passing it
 * to std::from_chars. When from_chars reports out of range, leading_digit_exponent tells a value
 * too large (an error) from one too small (a signed zero). Error messages quote the text with
 * quotes, backslashes and control bytes escaped.
 */
#include "charts/raster/svg_number.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>

namespace tarn::charts {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Quotes and backslashes get a backslash and control bytes become \xNN, so a byte 0x01 shows as
// \x01 in the message.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

Error number_error(std::string_view text, const char* reason) {
  return Error::plain("parse number " + quoted(text) + ": " + reason);
}

// Power of ten of the first significant digit of a well-formed number with
// one, for telling an overflow from an underflow.
long long leading_digit_exponent(std::string_view text) {
  std::size_t i = 0;
  if (text[i] == '+' || text[i] == '-') ++i;
  bool significant = false;
  bool after_point = false;
  long long integer_digits = 0;  // from the first significant one
  long long fraction_zeros = 0;  // before the first significant digit
  for (; i < text.size() && (is_digit(text[i]) || text[i] == '.'); ++i) {
    if (text[i] == '.') {
      after_point = true;
      continue;
    }
    if (text[i] != '0') significant = true;
    if (!after_point && significant) ++integer_digits;
    if (after_point && !significant) ++fraction_zeros;
  }
  long long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    for (; i < text.size(); ++i) {
      // Digits stop adding once the exponent reaches a billion, which keeps the sum from
      // overflowing yet stays far beyond any double's range.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  // For example, "123e5" has three integer digits, so place 2 and result 7, while "0.00012e-3" has
  // three zeros after the point, so place -4 and result -7.
  const long long place = integer_digits > 0 ? integer_digits - 1 : -(fraction_zeros + 1);
  return place + exponent;
}

}  // namespace

std::size_t number_prefix_length(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t integer_digits = 0;
  while (i < n && is_digit(text[i])) {
    ++i;
    ++integer_digits;
  }
  std::size_t fraction_digits = 0;
  if (i < n && text[i] == '.') {
    std::size_t j = i + 1;
    while (j < n && is_digit(text[j])) {
      ++j;
      ++fraction_digits;
    }
    // A lone point with no digits on either side is not part of a number, while "7." and ".5" both
    // take their point.
    if (integer_digits > 0 || fraction_digits > 0) i = j;
  }
  if (integer_digits == 0 && fraction_digits == 0) return 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t k = j;
    while (k < n && is_digit(text[k])) ++k;
    // An exponent marker without digits is left out, so "1e" has prefix length 1 and parse_number
    // rejects it.
    if (k > j) i = k;
  }
  return i;
}

Result<double> parse_number(std::string_view text) {
  if (text.empty() || number_prefix_length(text) != text.size()) {
    return number_error(text, "invalid syntax");
  }
  std::string_view unsigned_text = text;
  // from_chars does not accept a leading plus, so it is dropped; a minus stays for from_chars to
  // read.
  if (unsigned_text.front() == '+') unsigned_text.remove_prefix(1);
  double value = 0;
  const char* end = unsigned_text.data() + unsigned_text.size();
  const auto [stop, status] = std::from_chars(unsigned_text.data(), end, value);
  if (status == std::errc::result_out_of_range) {
    // from_chars reports out of range for both overflow and underflow. "1e999" gives 999, so it is
    // an error, while "1e-400" gives -400 and reads as a zero with the text's sign.
    if (leading_digit_exponent(text) > 0) return number_error(text, "value out of range");
    return text.front() == '-' ? -0.0 : 0.0;
  }
  if (status != std::errc() || stop != end) return number_error(text, "invalid syntax");
  return value;
}

double number_or_zero(std::string_view text) {
  auto value = parse_number(text);
  // Any failure, whether syntax or range, becomes 0, so "100%" and "1e999" both read as 0.
  return value ? *value : 0.0;
}

}  // namespace tarn::charts
