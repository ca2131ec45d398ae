/*
 * Tests TRY and TRY_ASSIGN with small functions that succeed or fail on demand. It checks which
 * error comes back, how far the caller got, that values are moved out, and that the expression
 * runs once.
 */
#include "util/try.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tarn {
namespace {

Result<int> count_of(bool ok) {
  if (!ok) return Error::plain("no number");
  return 7;
}

Error checked(bool ok) { return ok ? Error() : Error::plain("check failed"); }

// reached records the last step passed, showing that each TRY returned before the lines after it;
// the second TRY takes a Result in a function returning Error.
Error checked_then_counted(bool first, bool second, int& reached) {
  TRY(checked(first));
  reached = 1;
  TRY(count_of(second));
  reached = 2;
  return {};
}

Result<std::string> doubled_count(bool ok) {
  TRY_ASSIGN(const int n, count_of(ok));
  return std::to_string(n * 2);
}

TEST(Try, ReturnsTheFirstFailureUnchanged) {
  struct Case {
    bool first, second;
    const char* message;  // empty: success
    int reached;
  };
  for (const Case& c : {Case{true, true, "", 2}, Case{false, true, "check failed", 0},
                        Case{true, false, "no number", 1}}) {
    int reached = 0;
    Error e = checked_then_counted(c.first, c.second, reached);
    EXPECT_EQ(e.message(), c.message);
    EXPECT_EQ(reached, c.reached);
  }
}

TEST(Try, AssignDeclaresOrAssignsTheValue) {
  EXPECT_EQ(*doubled_count(true), "14");
  EXPECT_EQ(doubled_count(false).error().message(), "no number");

  auto moved = []() -> Error {
    std::unique_ptr<int> held;
    // A unique_ptr cannot be copied, so this compiles only because TRY_ASSIGN moves the value out.
    TRY_ASSIGN(held, Result<std::unique_ptr<int>>(std::make_unique<int>(3)));
    return *held == 3 ? Error() : Error::plain("lost");
  };
  EXPECT_FALSE(moved());
}

TEST(Try, EvaluatesTheExpressionOnce) {
  int calls = 0;
  auto once = [&]() -> Error {
    // The comma expression counts evaluations; a macro that named its argument twice would leave
    // calls at 2.
    TRY_ASSIGN(int n, (++calls, count_of(true)));
    TRY(checked(n == 7));
    return {};
  };
  EXPECT_FALSE(once());
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tarn
