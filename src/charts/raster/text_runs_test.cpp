#include "charts/raster/text_runs.h"

#include <gtest/gtest.h>

namespace tarn::charts {
namespace {

// Font 0 has ASCII and the combining acute; font 1 (emoji) has the
// regional indicators, the variation selector and the joined pictographs;
// font 2 (Japanese) has kana and Han.
int font_of(char32_t r) {
  if (r < 0x80 || r == 0x0301) return kEmbeddedFont;
  if ((r >= 0x1F1E6 && r <= 0x1F1FF) || r == 0x1F3F3 || r == 0x1F308) return 1;
  if ((r >= 0x3040 && r <= 0x30FF) || (r >= 0x4E00 && r <= 0x9FFF)) return 2;
  return kNoFont;
}

TEST(SplitRuns, GroupsCharactersByTheFontThatHasThem) {
  struct Case {
    const char* text;
    std::vector<TextRun> runs;
  };
  const Case cases[] = {
      {"", {}},
      {"Germany", {{0, "Germany"}}},
      {"\U0001F1FA\U0001F1F8 United States", {{1, "\U0001F1FA\U0001F1F8"}, {0, " United States"}}},
      {"\U0001F1EF\U0001F1F5\U0001F1F0\U0001F1F7", {{1, "\U0001F1EF\U0001F1F5\U0001F1F0\U0001F1F7"}}},
      {"Dragon \u30af\u30a8\u30b9\u30c8 2", {{0, "Dragon "}, {2, "\u30af\u30a8\u30b9\u30c8"}, {0, " 2"}}},
      // A joined sequence and its variation selectors stay with their first character.
      {"\U0001F3F3\uFE0F\u200D\U0001F308!", {{1, "\U0001F3F3\uFE0F\u200D\U0001F308"}, {0, "!"}}},
      // A combining mark stays with its letter; a joiner at the end with what it follows.
      {"e\u0301\u200D", {{0, "e\u0301\u200D"}}},
      // A character no font has: the embedded font's box.
      {"a\u0915b", {{0, "a\u0915b"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_runs(c.text, font_of), c.runs) << c.text;
}

TEST(SplitRuns, FlagsNoFontHasBecomeTheirLetters) {
  auto no_emoji = [](char32_t r) { return r < 0x80 ? kEmbeddedFont : kNoFont; };
  struct Case {
    const char* text;
    const char* drawn;
  };
  const Case cases[] = {
      {"\U0001F1FA\U0001F1F8 United States", "US United States"},
      {"\U0001F1EF\U0001F1F5\U0001F1F0\U0001F1F7", "JPKR"},
      {"\U0001F1E9", "D"},  // a lone indicator
      {"\U0001F1E6\U0001F1FF\uFE0F", "AZ"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split_runs(c.text, no_emoji), (std::vector<TextRun>{{kEmbeddedFont, c.drawn}})) << c.text;
  }
}

}  // namespace
}  // namespace tarn::charts
