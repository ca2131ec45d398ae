// The shortest decimal digits that read back as the same double, and their
// layout without an exponent.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarn {

struct ShortestDigits {
  bool negative = false;
  std::string_view digits() const { return {buffer, length}; }  // "0" for zero
  int exponent = 0;  // the value is d1.d2d3... * 10^exponent
  char buffer[24] = {};
  std::size_t length = 0;
};

// For finite values only.
ShortestDigits shortest_digits(double value);

// The digits laid out in plain decimal notation ("1500", "0.000001").
void append_plain_decimal(std::string& out, const ShortestDigits& d);

}  // namespace tarn
