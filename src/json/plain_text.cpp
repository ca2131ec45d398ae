/*
 * Turns a Value into its plain print form: strings unquoted, numbers written from their shortest
 * digits, null as "<nil>", and lists and objects through the JSON encoder.
 */
#include "json/plain_text.h"

#include <cstdlib>

#include "json/encode.h"
#include "util/float_text.h"

namespace tarn::json {

std::string plain_number(double n) {
  ShortestDigits d = shortest_digits(n);
  std::string out;
  // exponent is the power of ten of the leading digit. 1234567 has digits 1234567 and exponent 6,
  // giving 1.234567e+06, while 0.0001 has exponent -4 and stays plain.
  if (d.exponent < -4 || d.exponent >= 6) {
    std::string_view digits = d.digits();
    if (d.negative) out += '-';
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits.substr(1));
    }
    out += d.exponent < 0 ? "e-" : "e+";
    int magnitude = std::abs(d.exponent);
    // The exponent always has at least two digits, so 1e-5 prints as 1e-05 and 1e100 as 1e+100.
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
    return out;
  }
  append_plain_decimal(out, d);
  return out;
}

std::string plain_text(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::null:
      return "<nil>";
    case Value::Kind::boolean:
      return value.as_bool() ? "true" : "false";
    case Value::Kind::number:
      return plain_number(value.as_number());
    case Value::Kind::string:
      return std::string(value.as_string());
    case Value::Kind::array:
    case Value::Kind::object:
      return encode(value);
  }
  return {};
}

}  // namespace tarn::json
