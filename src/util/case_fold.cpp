/*
 * Folds a code point by ASCII arithmetic or a binary search of a sorted table, and compares
 * strings rune by rune after folding.
 */
#include "util/case_fold.h"

#include <algorithm>
#include <iterator>

#include "util/utf8.h"

namespace tarn::text {

namespace {

struct FoldPair {
  char32_t from;
  char32_t to;
};

constexpr FoldPair kFolds[] = {
#include "util/case_fold_table.inc"
};

char32_t next_rune(std::string_view& s) noexcept {
  char32_t rune = 0;
  std::size_t n = utf8::decode(s, rune);
  // Skipping at least one byte keeps the loop moving when decode consumes nothing.
  s.remove_prefix(n == 0 ? 1 : n);
  return rune;
}

}  // namespace

char32_t simple_fold(char32_t rune) noexcept {
  if (rune < 0x80) return rune >= 'A' && rune <= 'Z' ? rune + 0x20 : rune;
  const FoldPair* end = std::end(kFolds);
  // lower_bound needs kFolds sorted by from; a code point with no entry folds to itself.
  const FoldPair* it = std::lower_bound(std::begin(kFolds), end, rune,
                                        [](const FoldPair& p, char32_t r) { return p.from < r; });
  return it != end && it->from == rune ? it->to : rune;
}

bool equal_fold(std::string_view a, std::string_view b) noexcept {
  while (!a.empty() && !b.empty()) {
    if (simple_fold(next_rune(a)) != simple_fold(next_rune(b))) return false;
  }
  // Both must run out together; a leftover rune on either side means unequal.
  return a.empty() && b.empty();
}

}  // namespace tarn::text
