// Comparing names without regard to letter case, by Unicode simple case
// folding: "Ärger" matches "äRGER", the Kelvin sign matches "k".
#pragma once

#include <string_view>

namespace tarn::text {

// The simple case folding of a code point (itself when it has none).
char32_t simple_fold(char32_t rune) noexcept;

// Whether `a` and `b` are equal under simple case folding. Bytes that are
// not UTF-8 compare as U+FFFD.
bool equal_fold(std::string_view a, std::string_view b) noexcept;

}  // namespace tarn::text
