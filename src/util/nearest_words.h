// The known words nearest to a mistyped one, for "Did you mean ...?".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

// Edits (insertions, deletions, substitutions, swaps of neighbours) that
// turn `a` into `b`, ASCII letters compared without case.
std::size_t edit_distance(std::string_view a, std::string_view b);

// Up to `limit` of `known` close enough to `typed` to be what was meant:
// within a third of its length in edits (at least one, at most three), or
// beginning with it when it is three letters or more. Nearest first, ties
// in the order of `known`; `typed` itself is never offered.
std::vector<std::string> nearest_words(std::string_view typed, const std::vector<std::string>& known,
                                       std::size_t limit = 3);

}  // namespace tarn
