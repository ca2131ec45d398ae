// `tarn help <command>`: one command's section, read from its declaration;
// words that name no declared command keep the overview.
#include <gtest/gtest.h>

#include "program/builtin_commands.h"
#include "program/help.h"

namespace tarn::program {
namespace {

// The section starts with the command's full name on a line of its own, and each option appears as
// a block: its name, then an indented line with its help and a parenthesis giving its type, its
// range or choices, and its default.
TEST(CommandHelp, DescribesEveryDeclaredOptionWithItsExamples) {
  auto history = command_help_text(builtin_commands(), {"wishlists", "history"}, "https://tarn.test");
  ASSERT_TRUE(history);
  // rfind with position 0 only matches at the start, so this checks that the text begins with the
  // name line.
  EXPECT_EQ(history->rfind("tarn wishlists history\n", 0), 0u) << *history;
  for (const char* expected :
       {"Examples:\n  tarn wishlists history [--project slug] [--days 7 | --from YYYY-MM-DD --to YYYY-MM-DD]\n",
        "  --days\n      Trailing inclusive days (integer; 1 to 180; default 7)\n",
        "  --group-by\n      source, campaign, medium, content, term, device, or none (text; one of source, campaign, "
        "medium, content, term, device, none; default source)\n"}) {
    EXPECT_NE(history->find(expected), std::string::npos) << expected << "\nin\n" << *history;
  }

  auto jobs = command_help_text(builtin_commands(), {"jobs", "get"}, "https://tarn.test");
  ASSERT_TRUE(jobs);
  // A positional parameter shows in the usage as <id> before the options, and it gets a block of
  // its own.
  EXPECT_NE(jobs->find("Usage: tarn jobs get <id> --kind"), std::string::npos) << *jobs;
  EXPECT_NE(jobs->find("  <id>\n"), std::string::npos) << *jobs;

  auto login = command_help_text(builtin_commands(), {"auth", "login"}, "https://tarn.test");
  ASSERT_TRUE(login);
  // The default host passed to command_help_text is the one named in the sign-in usage.
  EXPECT_NE(login->find("tarn auth login [--host https://tarn.test]"), std::string::npos) << *login;
}

// A group alone, an unknown word and a trailing extra word each get no section; only words that
// name a whole declared command get one.
TEST(CommandHelp, WordsThatNameNoCommandGetNothing) {
  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{{"wishlists"}, {"nope"}, {"wishlists", "history", "extra"}}) {
    EXPECT_FALSE(command_help_text(builtin_commands(), words, "h")) << words[0];
  }
}

}  // namespace
}  // namespace tarn::program
