// Text the embedded font lacks, drawn with the system fonts fontconfig
// finds: a test configuration (FONTCONFIG_FILE) decides which exist.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "charts/raster/rasterize_svg.h"
#include "charts/raster/test_png_decoder.h"
#include "testing/temp_dir.h"

namespace tarn::charts {
namespace {

constexpr const char* kEmojiDir = "/usr/share/fonts/truetype/noto";
constexpr const char* kEmojiFile = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
constexpr const char* kJapaneseDir = "/usr/share/fonts/truetype/vlgothic";
constexpr const char* kJapaneseFile = "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf";

// FONTCONFIG_FILE names a configuration with only `dirs` for the life of
// this object (fontconfig reads it anew for every rasterisation).
class FontConfiguration {
 public:
  explicit FontConfiguration(const std::vector<std::string>& dirs) {
    std::ofstream file(dir_.file("fonts.conf"));
    file << "<?xml version=\"1.0\"?>\n<fontconfig>\n";
    for (const std::string& d : dirs) file << "  <dir>" << d << "</dir>\n";
    file << "  <cachedir>" << dir_.file("cache") << "</cachedir>\n</fontconfig>\n";
    if (const char* old = std::getenv("FONTCONFIG_FILE")) previous_ = old;
    ::setenv("FONTCONFIG_FILE", dir_.file("fonts.conf").c_str(), 1);
  }
  ~FontConfiguration() {
    if (previous_) {
      ::setenv("FONTCONFIG_FILE", previous_->c_str(), 1);
    } else {
      ::unsetenv("FONTCONFIG_FILE");
    }
  }
  FontConfiguration(const FontConfiguration&) = delete;
  FontConfiguration& operator=(const FontConfiguration&) = delete;

 private:
  testing::TempDir dir_;
  std::optional<std::string> previous_;
};

DecodedPng paint_text(const std::string& text) {
  const std::string document =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"60\"><rect width=\"240\" height=\"60\" "
      "fill=\"#000000\"/><text x=\"10\" y=\"45\" font-size=\"40\" fill=\"#ffffff\">" +
      text + "</text></svg>";
  auto png = rasterize_svg(document);
  EXPECT_TRUE(png) << png.error().message();
  if (!png) return {};
  auto decoded = decode_png(*png);
  EXPECT_TRUE(decoded);
  return decoded ? *decoded : DecodedPng{};
}

// Pixels neither black, white nor grey: the colours of a colour glyph.
int coloured_pixels(const DecodedPng& png) {
  int count = 0;
  for (int y = 0; y < png.height; ++y) {
    for (int x = 0; x < png.width; ++x) {
      const Rgba p = png.at(x, y);
      const int high = std::max({p.r, p.g, p.b});
      const int low = std::min({p.r, p.g, p.b});
      if (high - low > 60) ++count;
    }
  }
  return count;
}

bool inked(const DecodedPng& png) {
  for (int y = 0; y < png.height; ++y) {
    for (int x = 0; x < png.width; ++x) {
      if (png.at(x, y) != Rgba{0, 0, 0, 255}) return true;
    }
  }
  return false;
}

const std::string kFlagUs = "\U0001F1FA\U0001F1F8";
const std::string kJapanese = "\u65e5\u672c\u8a9e";  // 日本語

TEST(TextFallback, WithoutSystemFontsFlagsAreTheirLetters) {
  testing::TempDir empty;
  FontConfiguration fonts({empty.path()});
  EXPECT_EQ(paint_text(kFlagUs + " United States").rgba, paint_text("US United States").rgba);
  EXPECT_EQ(paint_text("\U0001F1EF\U0001F1F5").rgba, paint_text("JP").rgba);
  // Latin text draws as before any fallback existed.
  EXPECT_TRUE(inked(paint_text("Germany")));
}

TEST(TextFallback, ColourFlagsFromTheEmojiFont) {
  if (::access(kEmojiFile, R_OK) != 0) GTEST_SKIP() << "needs fonts-noto-color-emoji";
  FontConfiguration fonts({kEmojiDir});
  const DecodedPng flag = paint_text(kFlagUs);
  EXPECT_GT(coloured_pixels(flag), 100);
  EXPECT_NE(flag.rgba, paint_text("US").rgba);
  // The label after the flag is still drawn in the embedded font's white.
  const DecodedPng labelled = paint_text(kFlagUs + " United States");
  EXPECT_GT(coloured_pixels(labelled), 100);
  EXPECT_EQ(labelled.at(0, 0), (Rgba{0, 0, 0, 255}));
}

TEST(TextFallback, JapaneseFromASystemFont) {
  if (::access(kJapaneseFile, R_OK) != 0) GTEST_SKIP() << "needs fonts-vlgothic";
  DecodedPng boxes;
  {
    testing::TempDir empty;
    FontConfiguration none({empty.path()});
    boxes = paint_text(kJapanese);
  }
  FontConfiguration fonts({kJapaneseDir});
  const DecodedPng glyphs = paint_text(kJapanese);
  EXPECT_TRUE(inked(glyphs));
  EXPECT_NE(glyphs.rgba, boxes.rgba);
  EXPECT_EQ(coloured_pixels(glyphs), 0);  // outlines in the text's own colour
}

}  // namespace
}  // namespace tarn::charts
