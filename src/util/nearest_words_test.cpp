/*
 * Tests edit_distance on a table of word pairs, and tests the exact suggestions and the limit of
 * nearest_words on a fixed list of options.
 */
#include <gtest/gtest.h>

#include "util/nearest_words.h"

namespace tarn {
namespace {

TEST(EditDistance, CountsInsertionsDeletionsSubstitutionsAndSwaps) {
  struct Case {
    const char* a;
    const char* b;
    std::size_t distance;
  };
  // Includes a swap counted as one edit, letters compared without case, and an empty word whose
  // distance is the other word's length.
  const Case cases[] = {
      {"", "", 0},           {"days", "days", 0},         {"dayz", "days", 1},      {"wishlist", "wishlists", 1},
      {"histroy", "history", 1},  {"History", "history", 0}, {"abc", "", 3},       {"geography", "history", 8},
  };
  for (const Case& c : cases) EXPECT_EQ(edit_distance(c.a, c.b), c.distance) << c.a << " → " << c.b;
}

TEST(NearestWords, OffersOnlyWhatIsWithinReach) {
  const std::vector<std::string> options = {"days", "from", "to", "granularity", "group-by", "project"};
  struct Case {
    const char* typed;
    std::vector<std::string> offered;
  };
  // "t" allows one edit, which reaches only "to". For "group", the allowance is 1, and "group-by"
  // passes only because it begins with "group".
  const Case cases[] = {
      {"dayz", {"days"}},
      {"granularty", {"granularity"}},
      {"gran", {"granularity"}},          // a beginning of three letters or more
      {"projetc", {"project"}},
      {"t", {"to"}},
      {"xyz", {}},
      {"days", {}},                       // the word itself is no suggestion
      {"group", {"group-by"}},
  };
  for (const Case& c : cases) EXPECT_EQ(nearest_words(c.typed, options), c.offered) << c.typed;
  // All four words are at distance 1; a limit of 2 keeps the first two in the order given.
  EXPECT_EQ(nearest_words("ab", {"aa", "ac", "ad", "ae"}, 2), (std::vector<std::string>{"aa", "ac"}));
}

}  // namespace
}  // namespace tarn
