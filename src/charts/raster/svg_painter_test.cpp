#include "charts/raster/svg_painter.h"

#include <gtest/gtest.h>

#include "charts/raster/embedded_font.h"
#include "charts/raster/freetype_library.h"

namespace tarn::charts {
namespace {

// A well-formed XML document cannot close more elements than it opens, so
// the painter's own guard is tested directly.
TEST(SvgPainter, EndWithNothingOpenIsUnbalanced) {
  auto library = open_freetype_library();
  ASSERT_TRUE(library);
  auto fonts = FontFaces::open(library->get(), embedded_font());
  ASSERT_TRUE(fonts);
  SvgPainter painter(library->get(), **fonts);
  EXPECT_EQ(painter.end_element().message(), "unbalanced SVG");

  const XmlAttribute size[] = {{"width", "4"}, {"height", "3"}};
  EXPECT_FALSE(painter.start_element("svg", size));
  EXPECT_FALSE(painter.end_element());
  EXPECT_EQ(painter.end_element().message(), "unbalanced SVG");
}

}  // namespace
}  // namespace tarn::charts
