/*
 * Table-driven checks of the three decisions of the human view. They cover where the --human
 * option may stand and which occurrence wins. They cover the precedence of option, TARN_VIEW and
 * saved setting, including whether the configuration loader runs at all. They also cover which
 * command lines keep their output uncollected.
 */
#include <gtest/gtest.h>

#include "program/human_view.h"

namespace tarn::program {
namespace {

using Vars = std::map<std::string, std::string, std::less<>>;

TEST(HumanView, TheOptionIsTakenOutWhereverItStands) {
  struct Case {
    std::vector<std::string> words;
    std::optional<bool> human;
    std::vector<std::string> left;
  };
  // In the third case the later "--human=0" overrides the earlier bare "--human".
  const Case cases[] = {
      {{"--human", "wishlists", "history"}, true, {"wishlists", "history"}},
      {{"wishlists", "history", "--human=false"}, false, {"wishlists", "history"}},
      {{"--human", "projects", "list", "--human=0"}, false, {"projects", "list"}},
      {{"projects", "list"}, std::nullopt, {"projects", "list"}},
      {{"--humane"}, std::nullopt, {"--humane"}},
  };
  for (const Case& c : cases) {
    auto taken = extract_view_option(c.words);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->human, c.human);
    EXPECT_EQ(taken->words, c.left);
  }
  EXPECT_EQ(extract_view_option({"--human=maybe"}).error().message(), "--human takes true or false");
}

TEST(HumanView, TheOptionThenTheEnvironmentThenTheSavedSetting) {
  config::LocalConfig human_saved;
  human_saved.view = "human";
  struct Case {
    const char* name;
    std::optional<bool> option;
    const char* tarn_view;
    bool saved_human;
    bool wanted;
    bool config_read;
  };
  // config_read records whether the loader ran; it must be false whenever the option or a
  // recognised TARN_VIEW value decided.
  const Case cases[] = {
      {"nothing asked", std::nullopt, "", false, false, true},
      {"saved", std::nullopt, "", true, true, true},
      {"environment over saved", std::nullopt, "json", true, false, false},
      {"environment", std::nullopt, " Human ", false, true, false},
      {"option over all", false, "human", true, false, false},
      {"option", true, "", false, true, false},
      {"an unknown environment value is silence", std::nullopt, "tables", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases without a TARN_VIEW value give it as an empty string, which counts as silence just as
    // "tables" does; " Human " shows that the value is trimmed and lower-cased.
    MapEnvironment env(Vars{{"TARN_VIEW", c.tarn_view}});
    bool read = false;
    const bool wanted = human_view_requested(c.option, env, [&]() -> std::optional<config::LocalConfig> {
      read = true;
      // A default LocalConfig, whose view is not "human", stands for a saved JSON view.
      return c.saved_human ? human_saved : config::LocalConfig{};
    });
    EXPECT_EQ(wanted, c.wanted);
    EXPECT_EQ(read, c.config_read);
  }
}

TEST(HumanView, ConversationsAndStreamsAreNeverCollected) {
  EXPECT_TRUE(view_collects_output({"wishlists", "history"}));
  EXPECT_TRUE(view_collects_output({}));
  EXPECT_FALSE(view_collects_output({"auth", "login"}));
  // Among the auth commands, only "auth login" is left uncollected.
  EXPECT_TRUE(view_collects_output({"auth", "status"}));
  EXPECT_FALSE(view_collects_output({"watch", "notifications"}));
  EXPECT_FALSE(view_collects_output({"mcp"}));
  EXPECT_FALSE(view_collects_output({"reviews", "list", "--stream"}));
}

}  // namespace
}  // namespace tarn::program
