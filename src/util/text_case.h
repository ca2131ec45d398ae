// Unicode-aware upper-casing, for matching names that people and services
// write in varying case.
#pragma once

#include <string>
#include <string_view>

namespace tarn::text {

// The simple upper-case mapping of a code point for the letters of the
// Latin (ASCII, Latin-1, Extended-A, the regular pairs of Extended-B,
// Extended Additional), Greek, Cyrillic and Armenian blocks; other code
// points are returned unchanged.
char32_t to_upper(char32_t rune) noexcept;

// `s` with every code point upper-cased; invalid UTF-8 bytes become U+FFFD.
std::string to_upper(std::string_view s);

}  // namespace tarn::text
