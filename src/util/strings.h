// Small text helpers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarn {

// White space as the trimming of user input understands it (ASCII and the
// Unicode space characters).
std::string_view trim(std::string_view s);
std::vector<std::string> split(std::string_view s, std::string_view separator);
std::string join(const std::vector<std::string>& parts, std::string_view separator);
bool starts_with(std::string_view s, std::string_view prefix);
std::string to_lower_ascii(std::string_view s);
std::string replace_all(std::string_view s, std::string_view from, std::string_view to);

// The first of `texts` that is not blank, trimmed; empty when there is none.
std::string first_non_empty(std::initializer_list<std::string_view> texts);

// Whether `rune` is white space in the Unicode sense.
bool is_unicode_space(char32_t rune);

}  // namespace tarn
