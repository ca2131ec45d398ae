#include "charts/raster/font_faces.h"

#include <gtest/gtest.h>

#include "charts/raster/embedded_font.h"
#include "charts/raster/freetype_library.h"
#include "charts/raster/text_painter.h"

namespace tarn::charts {
namespace {

TEST(FontFaces, MakesOneFaceASizeAndKeepsEachAtItsOwnSize) {
  auto library = open_freetype_library();
  ASSERT_TRUE(library);
  auto fonts = FontFaces::open(library->get(), embedded_font());
  ASSERT_TRUE(fonts) << fonts.error().message();

  auto small = (*fonts)->at_size(12);
  auto large = (*fonts)->at_size(24);
  auto small_again = (*fonts)->at_size(12);
  ASSERT_TRUE(small && large && small_again);
  EXPECT_EQ(*small, *small_again);
  EXPECT_NE(*small, *large);

  // The small face measures at 12 px although the large one was made last.
  auto small_width = text_advance(**fonts, 12, "Wishlists");
  auto large_width = text_advance(**fonts, 24, "Wishlists");
  ASSERT_TRUE(small_width && large_width);
  EXPECT_GT(*small_width, 0);
  EXPECT_NEAR(static_cast<double>(*large_width), 2.0 * static_cast<double>(*small_width), 4 * 64);
  EXPECT_EQ(text_advance(**fonts, 12, "").value(), 0);
}

TEST(FontFaces, BrokenFontBytesFailToOpen) {
  auto library = open_freetype_library();
  ASSERT_TRUE(library);
  auto fonts = FontFaces::open(library->get(), "not a font");
  ASSERT_FALSE(fonts);
  EXPECT_EQ(fonts.error().message().rfind("load font: ", 0), 0u) << fonts.error().message();
}

}  // namespace
}  // namespace tarn::charts
