#include "commands/diagnostics/rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::commands {
namespace {

TEST(DiagnosticArrayElements, CountsElementsThroughEveryLevel) {
  const std::vector<std::pair<std::string, long long>> cases = {
      {"null", 0},
      {"\"[1,2]\"", 0},
      {"12.5e400", 0},
      {"{}", 0},
      {"[]", 0},
      {" [1, 2, 3] ", 3},
      {R"({"a":[1,2,[3]]})", 4},  // three elements, plus one inside the nested array
      {R"([{"rows":[1,2]},{"rows":[]},[]])", 5},
      {R"({"a":{"b":{"c":[true,false,null]}},"d":[]})", 3},
      {R"(["[", "]", "\"[", {"k]":"v["}])", 4},
      {R"([1e400, -1e400, 123456789012345678901234567890])", 3},  // numbers are never converted
      {R"({"a":[1,2],"a":[3]})", 1},                               // the last of repeated keys counts
      {R"({"a":[1,2,3],"\u0061":[]})", 0},                         // the same key, escaped
      {R"({"\ud83d\ude00":[1],"😀":[1,2]})", 2},                   // a surrogate pair is the character
      {R"({"\ud800":[1],"\ufffd":[1,2,3]})", 3},                   // a lone surrogate stands for U+FFFD
      {"[" + std::string(500, '[') + std::string(500, ']') + "]", 500},  // 500 arrays holding one each
  };
  for (const auto& [text, want] : cases) {
    auto got = diagnostic_array_elements(text);
    ASSERT_TRUE(got) << text;
    EXPECT_EQ(*got, want) << text;
  }
}

TEST(DiagnosticArrayElements, FailsOnTextThatIsNotOneDocument) {
  for (const char* text : {"", "[1,2", "[1] [2]", "{\"a\" 1}", "\"open"}) {
    auto got = diagnostic_array_elements(text);
    ASSERT_FALSE(got) << text;
    EXPECT_EQ(got.error().message(), "diagnostic JSON decode failed");
  }
}

}  // namespace
}  // namespace tarn::commands
