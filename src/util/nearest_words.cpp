/*
 * Suggests known words for a mistyped one. Each candidate is scored by a case-insensitive optimal
 * string alignment distance. A candidate is kept if it lies within an allowance scaled by the
 * typed length, or if it begins with the typed text. Matches are returned nearest first, with ties
 * in input order.
 */
#include "util/nearest_words.h"

#include <algorithm>

namespace tarn {

namespace {

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::size_t edit_distance(std::string_view a, std::string_view b) {
  // Optimal string alignment: three rows of the Damerau-Levenshtein table.
  std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), row(b.size() + 1);
  // Row 0 is the distance from the empty prefix of a, which is j edits.
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1;
      // The three terms are deletion, insertion and substitution.
      row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + cost});
      // A swap of neighbours costs one edit, so "histroy" to "history" is 1.
      if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) && folded(a[i - 2]) == folded(b[j - 1])) {
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
    // The rows rotate so that before holds row i-2. With an empty a the loop never runs, and
    // b.size() is returned.
    before.swap(previous);
    previous.swap(row);
  }
  return previous[b.size()];
}

std::vector<std::string> nearest_words(std::string_view typed, const std::vector<std::string>& known,
                                       std::size_t limit) {
  if (typed.empty()) return {};
  // For example, "dayz" allows 1 edit (4/3) and "granularty" allows 3 (10/3).
  const std::size_t allowed = std::clamp<std::size_t>(typed.size() / 3, 1, 3);
  struct Candidate {
    std::size_t distance;
    std::size_t order;
  };
  std::vector<Candidate> found;
  for (std::size_t i = 0; i < known.size(); ++i) {
    const std::string& word = known[i];
    // This comparison is case-sensitive, so an entry that differs from typed only in case is still
    // offered, at distance 0.
    if (word == typed) continue;
    // A repeated entry in known is skipped, and only its first position counts.
    if (std::any_of(found.begin(), found.end(), [&](const Candidate& c) { return known[c.order] == word; })) continue;
    std::size_t distance = edit_distance(typed, word);
    const bool prefix = typed.size() >= 3 && word.size() > typed.size() &&
                        edit_distance(typed, std::string_view(word).substr(0, typed.size())) == 0;
    // A word that begins with typed is lowered to the allowance so that it passes; "gran" against
    // "granularity" goes from 7 to 1.
    if (prefix) distance = std::min(distance, allowed);
    if (distance <= allowed) found.push_back({distance, i});
  }
  // The sort is stable, so candidates at equal distance keep the order of known.
  std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
  std::vector<std::string> out;
  for (const Candidate& c : found) {
    // With a limit of 0 this breaks at once and returns nothing.
    if (out.size() == limit) break;
    out.push_back(known[c.order]);
  }
  return out;
}

}  // namespace tarn
