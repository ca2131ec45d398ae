#include "util/case_fold.h"

#include <gtest/gtest.h>

namespace tarn::text {
namespace {

TEST(EqualFold, MatchesAcrossScriptsAndSpecialOrbits) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"My Game", "my game", true},
      {"Ärger Über Alles", "äRGER üBER aLLES", true},
      {"\u212Aelvin", "kelvin", true},           // Kelvin sign folds to k
      {"\u1E9E", "\u00DF", true},                  // capital sharp s and sharp s
      {"\u03A3\u03C2", "\u03C3\u03A3", true},      // the three sigmas
      {"\uFF21\uFF22", "\uFF41\uFF42", true},      // fullwidth letters
      {"\u0130", "i", false},                      // dotted capital I has no simple folding
      {"straße", "STRASSE", false},                // full folding is not simple folding
      {"game", "games", false},
      {"", "", true},
      {"a\xff", "A\xfe", true},                    // invalid bytes compare as U+FFFD
  };
  for (const Case& c : cases) EXPECT_EQ(equal_fold(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace tarn::text
