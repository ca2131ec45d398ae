/*
 * Checks the phrase list built from the real command table and catalog, which suggestions
 * nearest_phrases gives for misspelled command lines, and that usage_options reads option names
 * out of a flag set's usage text.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "program/builtin_commands.h"
#include "program/corrections.h"

namespace tarn::program {
namespace {

bool lists_phrase(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(Corrections, KnownPhrasesComeFromTheTableAndTheCatalog) {
  const std::vector<std::string> known = known_phrases(builtin_commands());
  for (const char* phrase : {"wishlists history", "wishlists geography", "wishlists summary", "organizations use",
                             "organizations current", "steam traffic", "charts show", "charts get", "version",
                             "reviews list", "view"}) {
    EXPECT_TRUE(lists_phrase(known, phrase)) << phrase;
  }
  // Alternative lists, options and placeholders must never appear as phrases of their own.
  for (const char* not_phrase : {"--version", "<operation>", "help|--help|-h", "organizations list|current|use"}) {
    EXPECT_FALSE(lists_phrase(known, not_phrase)) << not_phrase;
  }
}

TEST(Corrections, TheLeadingWordsFindTheNearestPhrases) {
  const std::vector<std::string> known = {"wishlists history", "wishlists geography", "wishlists summary",
                                          "steam traffic", "reviews list", "reviews graphs get", "timeline"};
  struct Case {
    std::vector<std::string> typed;
    std::vector<std::string> offered;
  };
  // Each case is checked for the exact list and order; "wishlist" alone is offered the one-word
  // cut "wishlists", and lines with no near phrase or no leading word get nothing.
  const Case cases[] = {
      {{"wishlist", "history"}, {"wishlists history"}},
      {{"wishlists", "histroy", "--days", "3"}, {"wishlists history"}},
      {{"wishlist"}, {"wishlists"}},
      {{"steam", "trafic"}, {"steam traffic"}},
      {{"reviws", "graph", "get"}, {"reviews graphs get"}},
      {{"timline", "extra"}, {"timeline"}},
      {{"nothing", "alike"}, {}},
      {{"--days", "3"}, {}},
  };
  // The first typed word names a failing case.
  for (const Case& c : cases) EXPECT_EQ(nearest_phrases(c.typed, known), c.offered) << c.typed[0];
}

TEST(Corrections, AFlagSetsUsageNamesItsOptions) {
  // The first line is the error itself, not an option line, so it adds no name.
  EXPECT_EQ(usage_options("flag provided but not defined: -dayz\n"
                          "Usage of wishlists history:\n"
                          "  -days int\n"
                          "    \tTrailing inclusive days (default 7)\n"
                          "  -from string\n"
                          "    \tStart date YYYY-MM-DD\n"
                          "  -h\tHelp\n"),
            (std::vector<std::string>{"days", "from", "h"}));
}

}  // namespace
}  // namespace tarn::program
