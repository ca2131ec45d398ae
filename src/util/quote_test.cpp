/*
 * Checks quote against a table of inputs and the quoted text expected for each, printing the
 * expected text when a case fails.
 */
#include "util/quote.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(Quote, EscapesLikeAQuotedLiteral) {
  const std::pair<std::string, const char*> cases[] = {
      {"frobnicate", R"("frobnicate")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"tab\tnew\nline\r\a\b\f\v", R"("tab\tnew\nline\r\a\b\f\v")"},
      {std::string("nul\0", 4), R"("nul\x00")"},
      {"\x7f", R"("\x7f")"},
      {"caf\xc3\xa9 \xe2\x9c\x93", "\"caf\xc3\xa9 \xe2\x9c\x93\""},
      {"\xff\xfe", R"("\xff\xfe")"},
      {"\xc2\x85", R"("\u0085")"},
      {"\xe2\x80\xa8", R"("\u2028")"},
      {"\xf3\xb0\x80\x80", R"("\U000f0000")"},
      {"<&>", R"("<&>")"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(quote(input), expected) << expected;
}

}  // namespace
}  // namespace tarn
