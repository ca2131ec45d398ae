#include "json/indent_raw.h"

#include <gtest/gtest.h>

namespace tarn::json {
namespace {

TEST(IndentRawTest, KeepsTokensAndLaysOutStructure) {
  const std::pair<const char*, const char*> cases[] = {
      {"  1e5 ", "1e5\n"},
      {"[ ]", "[]\n"},
      {"{\"a\" : [1 ,\n 2], \"b\":{ }}", "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": {}\n}\n"},
      // Structural characters and escaped quotes inside strings are text.
      {R"({"k\"{":"v,:[]\\"})", "{\n  \"k\\\"{\": \"v,:[]\\\\\"\n}\n"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(indent_raw(in), out) << in;
}

}  // namespace
}  // namespace tarn::json
