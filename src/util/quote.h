// Double-quoted text with escapes, as messages show user input: quotes,
// backslashes, control and other non-printable characters are escaped;
// bytes that are not UTF-8 appear as \x escapes.
#pragma once

#include <string>
#include <string_view>

namespace tarn {

std::string quote(std::string_view s);

// Whether a decoded rune prints as itself.
bool is_printable(char32_t rune);

}  // namespace tarn
