// Numbers as the rasteriser reads them from attributes and path data:
// an optional sign, digits with an optional point and fraction (or a point
// and digits), and an optional exponent. Nothing else: no blanks, units,
// "inf", "nan" or hexadecimal.
#pragma once

#include <cstddef>
#include <string_view>

#include "util/error.h"

namespace tarn::charts {

// Length of the number that `text` begins with, 0 when it begins with none.
std::size_t number_prefix_length(std::string_view text);

// The whole of `text` as a finite number. Fails with
// `parse number "<text>": invalid syntax` or `...: value out of range`;
// values too small for a double read as 0.
Result<double> parse_number(std::string_view text);

// An attribute value as a number; a text that is not one counts as 0.
double number_or_zero(std::string_view text);

}  // namespace tarn::charts
