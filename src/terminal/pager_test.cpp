#include <gtest/gtest.h>

#include "terminal/pager.h"

namespace tarn::terminal {
namespace {

using Vars = std::map<std::string, std::string, std::less<>>;

TEST(Pager, ThePersonsPagerOrLess) {
  EXPECT_EQ(pager_command(MapEnvironment()), "less -FRX");
  EXPECT_EQ(pager_command(MapEnvironment(Vars{{"PAGER", "most -s"}})), "most -s");
  EXPECT_EQ(pager_command(MapEnvironment(Vars{{"PAGER", ""}})), "");
  EXPECT_EQ(pager_command(MapEnvironment(Vars{{"PAGER", "cat"}})), "");
}

TEST(Pager, TextThatFitsIsWrittenDirectly) {
  StringWriter out;
  // A pager that would fail the test if it ran.
  MapEnvironment env(Vars{{"PAGER", "false"}});
  ASSERT_FALSE(show_paged("one\ntwo\n", 24, env, out));
  EXPECT_EQ(out.text(), "one\ntwo\n");
  out.clear();
  ASSERT_FALSE(show_paged(std::string(30, '\n'), 24, MapEnvironment(Vars{{"PAGER", ""}}), out));
  EXPECT_EQ(out.text(), std::string(30, '\n'));
}

}  // namespace
}  // namespace tarn::terminal
