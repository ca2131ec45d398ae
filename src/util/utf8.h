// UTF-8 decoding with the strictness of the JSON writer: overlong forms,
// surrogates and code points above U+10FFFF are invalid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarn::utf8 {

// Length of the valid sequence at the start of `s` (1 to 4), or 0 when the
// first byte does not begin a valid sequence.
std::size_t sequence_length(std::string_view s) noexcept;

// Decodes the code point at the start of `s`; returns its length, or 0 when
// invalid (then `rune` is U+FFFD).
std::size_t decode(std::string_view s, char32_t& rune) noexcept;

void append(std::string& out, char32_t rune);

}  // namespace tarn::utf8
