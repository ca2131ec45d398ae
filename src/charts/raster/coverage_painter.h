// Anti-aliased filling with FreeType's gray scan converter, the one that
// draws font glyphs: it accumulates signed area coverage per pixel, so
// shapes are filled by the non-zero winding rule and their edges are smooth.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_IMAGE_H

#include <span>

#include "charts/raster/color.h"
#include "charts/raster/geometry.h"
#include "charts/raster/image.h"
#include "util/error.h"

namespace tarn::charts {

class CoveragePainter {
 public:
  CoveragePainter(FT_Library library, Image& image) : library_(library), image_(image) {}

  // Fills the polygon through `points`, closed back to the first point, over
  // what is painted already. Fewer than three points paint nothing; only the
  // pixels of the polygon's bounding box are visited.
  Error paint_polygon(std::span<const Point> points, Rgba colour);

  // Fills all contours together as one shape, each closed back to its first
  // point, so that a contour inside another of opposite direction is a hole.
  Error paint_shape(std::span<const Contour> contours, Rgba colour);

  // One butt-ended stroke segment of `width`; a segment of length 0 paints
  // nothing.
  Error paint_line(Rgba colour, double width, Point from, Point to);

  // A glyph outline (26.6, y up from its origin) with its origin at
  // (`origin_x`, `origin_y`) in 26.6 image units, y down. The outline is
  // moved there and back.
  Error paint_glyph(FT_Outline& outline, FT_Pos origin_x, FT_Pos origin_y, Rgba colour);
  // Premultiplied RGBA pixels, `width` by `height`, with their top-left
  // corner at (`left`, `top`), over what is painted; clipped to the image.
  void paint_pixels(std::span<const std::uint8_t> pixels, int width, int height, int left, int top);

 private:
  Error render(FT_Outline& outline, const FT_BBox& clip_box, Rgba colour);

  FT_Library library_;
  Image& image_;
};

}  // namespace tarn::charts
