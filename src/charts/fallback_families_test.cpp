#include "charts/fallback_families.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "charts/raster/font_coverage.h"

namespace tarn::charts {
namespace {

TEST(FontCoverage, ReadsTheEmbeddedFontsCharacterMap) {
  const FontCoverage& embedded = FontCoverage::embedded();
  // Latin, the middle dot of the chart notes, Greek, Cyrillic, Arabic, a
  // sun symbol; then what it lacks: a regional indicator, Han, kana, Hangul,
  // Devanagari, a control character.
  for (char32_t has : {U'A', U'~', U'\u00e9', U'\u00b7', U'\u03a9', U'\u0416', U'\u0627', U'\u2600'}) {
    EXPECT_TRUE(embedded.has(has)) << std::hex << static_cast<unsigned>(has);
  }
  for (char32_t lacks : {U'\U0001F1FA', U'\u65e5', U'\u3042', U'\uac00', U'\u0915', U'\u0001'}) {
    EXPECT_FALSE(embedded.has(lacks)) << std::hex << static_cast<unsigned>(lacks);
  }
  EXPECT_FALSE(FontCoverage::of("not a font").has(U'A'));
  EXPECT_FALSE(FontCoverage::of("").has(U'A'));
}

TEST(FallbackFamilies, NamedOnlyForTextTheEmbeddedFontLacks) {
  const std::string head = "<svg><title>T</title><g font-family=\"sans-serif\" fill=\"#e5e7eb\"><text>";
  const std::string tail = "</text></g></svg>";
  const std::string emoji = ", 'Noto Color Emoji', 'Apple Color Emoji', 'Segoe UI Emoji'";
  const std::string cjk =
      ", 'Noto Sans CJK JP', 'Noto Sans CJK SC', 'Noto Sans CJK KR', 'Hiragino Sans', 'Microsoft YaHei', "
      "'Malgun Gothic'";
  struct Case {
    const char* text;
    std::string families;  // added after sans-serif
  };
  const Case cases[] = {
      {"C\u00f4te d&#39;Ivoire \u00b7 \u2600", ""},
      {"\u0928\u092e\u0938\u094d\u0924\u0947", ""},  // lacking, but no font is named for it
      {"\U0001F1FA\U0001F1F8 United States", emoji},
      {"\u30c9\u30e9\u30b4\u30f3\u30af\u30a8\u30b9\u30c8", cjk},
      {"\ud55c\uad6d \U0001F1F0\U0001F1F7", emoji + cjk},
  };
  for (const Case& c : cases) {
    const std::string svg = head + c.text + tail;
    std::string expected = svg;
    expected.insert(std::string("<svg><title>T</title><g font-family=\"sans-serif").size(), c.families);
    EXPECT_EQ(WithFallbackFamilies(svg), expected) << c.text;
  }
}

TEST(FallbackFamilies, GoldenDocumentsKeepTheirBytes) {
  const auto dir = std::filesystem::path(TARN_CHARTS_TESTDATA) / "svg";
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".svg") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(WithFallbackFamilies(text.str()), text.str()) << entry.path();
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace tarn::charts
