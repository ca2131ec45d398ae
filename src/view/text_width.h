// How wide text stands on a terminal, in columns, and cutting it to fit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarn::view {

// The columns `rune` takes: 0 for combining marks and joiners, 2 for wide
// (East Asian) characters and emoji, 1 otherwise.
int rune_width(char32_t rune);

// The columns `text` (UTF-8) takes; the view's colour sequences take none,
// other control characters (direction controls among them) one, as the
// blank printable_line makes of them.
std::size_t text_width(std::string_view text);

// `text` safe to put on a terminal on one line: control characters (C0,
// DEL and C1, line breaks and escapes among them) and the direction
// overrides and isolates (U+202A to U+202E, U+2066 to U+2069) become blanks,
// so that text from the service can never move the cursor, change colours or
// show its characters in another order than they are sent.
std::string printable_line(std::string_view text);

// `text` in at most `width` columns: unchanged when it fits, else cut at a
// character boundary and ended with "…".
std::string fit_text(std::string_view text, std::size_t width);

// One line of words broken into lines of at most `width` columns (a word
// longer than that stands alone), each ending in a line break.
std::string wrap_text(std::string_view text, std::size_t width);

// `text` padded with blanks to `width` columns, on the right (or on the
// left when `right_aligned`). Text wider than `width` is kept whole.
std::string pad_text(std::string_view text, std::size_t width, bool right_aligned = false);

}  // namespace tarn::view
