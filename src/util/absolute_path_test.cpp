/*
 * Checks clean_path against a table of inputs and expected outputs, then checks that absolute_path
 * joins a relative path onto the working directory and only cleans an absolute one.
 */
#include "util/absolute_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

namespace tarn {
namespace {

TEST(CleanPath, LexicalRules) {
  const struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"", "."},           {".", "."},           {"/", "/"},          {"//", "/"},
      {"/..", "/"},        {"/../a", "/a"},      {"a/b/", "a/b"},     {"a//b/./c", "a/b/c"},
      {"/a/b/../c", "/a/c"}, {"a/../..", ".."},  {"../../a", "../../a"}, {"a/..", "."},
      {"/a/b/c/../../..", "/"}, {"./chart.png", "chart.png"}, {"/tmp/x.png/", "/tmp/x.png"},
  };
  // Streaming the input names the failing case in the message.
  for (const auto& c : cases) EXPECT_EQ(clean_path(c.in), c.want) << c.in;
}

TEST(AbsolutePath, JoinsTheWorkingDirectory) {
  char cwd[PATH_MAX];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(*absolute_path("out/../chart.png"), clean_path(std::string(cwd) + "/chart.png"));
  // An absolute input leaves the working directory out and is only cleaned.
  EXPECT_EQ(*absolute_path("/x//y/"), "/x/y");
}

}  // namespace
}  // namespace tarn
