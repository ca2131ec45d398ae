/*
 * Paints anti-aliased shapes into an Image with FreeType's scan converter in direct mode, where
 * blend_spans receives each covered run of pixels and blends it into the image. Points become 26.6
 * fixed-point outlines with y flipped, since the converter's y grows upward, and blend_spans flips
 * rows back. OutlineBuilder collects points and contour ends, and each paint method sets a clip
 * box before calling render. paint_pixels blends ready-made premultiplied bitmaps directly,
 * without FreeType.
 */
#include "charts/raster/coverage_painter.h"

#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "charts/raster/freetype_library.h"

namespace tarn::charts {
namespace {

using OutlineTag = std::remove_pointer_t<decltype(FT_Outline::tags)>;
using OutlineContourEnd = std::remove_pointer_t<decltype(FT_Outline::contours)>;

// Coordinates are kept within 131072 pixels of the image's corner: far
// beyond anything visible, and inside the scan converter's limit of 2^24 in
// 26.6 units (it refuses larger outlines).
constexpr double kFarAway = 1 << 17;

// A single non-finite point makes the whole polygon or shape paint nothing.
bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

FT_Pos to_26_6(double v) {
  // Clamping before scaling keeps lround in range: 2^17 × 64 = 2^23, within the converter's limit
  // of 2^24.
  return static_cast<FT_Pos>(std::lround(std::clamp(v, -kFarAway, kFarAway) * 64));
}

// The scan converter's y axis points up; image rows go down.
FT_Vector to_scan_space(Point p, int image_height) {
  // With an image height of 600, a point at y = 0 becomes 600 × 64 = 38400.
  return {to_26_6(p.x), to_26_6(image_height - p.y)};
}

struct SpanTarget {
  Image* image;
  Rgba colour;
};

void blend_spans(int y, int count, const FT_Span* spans, void* user) {
  auto& target = *static_cast<SpanTarget*>(user);
  Image& image = *target.image;
  const int row = image.height() - 1 - y;
  if (row < 0 || row >= image.height()) return;
  for (int i = 0; i < count; ++i) {
    // Spans are clipped to the image's columns in case they reach past either edge.
    const int begin = std::max(0, static_cast<int>(spans[i].x));
    const int end = std::min(image.width(), spans[i].x + static_cast<int>(spans[i].len));
    if (begin < end) image.blend_span(begin, row, end - begin, spans[i].coverage, target.colour);
  }
}

// Points and contour ends of an outline being assembled.
struct OutlineBuilder {
  std::vector<FT_Vector> points;
  std::vector<OutlineContourEnd> ends;

  void add_contour(std::span<const Point> contour, int image_height) {
    for (const Point& p : contour) points.push_back(to_scan_space(p, image_height));
    // FreeType marks each contour by the index of its last point and closes it back to that
    // contour's first point.
    ends.push_back(static_cast<OutlineContourEnd>(points.size() - 1));
  }

  // FreeType stores point and contour counts in narrow integer fields, so larger outlines are
  // refused with an error instead of being truncated.
  bool fits() const {
    return points.size() <= FT_OUTLINE_POINTS_MAX && ends.size() <= FT_OUTLINE_CONTOURS_MAX;
  }

  // Valid while the builder lives and is not changed.
  FT_Outline outline(std::vector<OutlineTag>& tags) {
    // Every point is tagged on-curve, so each segment is a straight line. The caller owns `tags`
    // because the outline only points into it.
    tags.assign(points.size(), static_cast<OutlineTag>(FT_CURVE_TAG_ON));
    FT_Outline outline{};
    outline.n_points = static_cast<decltype(outline.n_points)>(points.size());
    outline.n_contours = static_cast<decltype(outline.n_contours)>(ends.size());
    outline.points = points.data();
    outline.tags = tags.data();
    outline.contours = ends.data();
    outline.flags = FT_OUTLINE_NONE;
    return outline;
  }
};

}  // namespace

Error CoveragePainter::paint_polygon(std::span<const Point> points, Rgba colour) {
  if (points.size() < 3) return {};
  if (!std::all_of(points.begin(), points.end(), finite)) return {};
  double min_x = points[0].x, max_x = points[0].x;
  double min_y = points[0].y, max_y = points[0].y;
  for (const Point& p : points) {
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
  const double width = image_.width();
  const double height = image_.height();
  // Pixel bounding box clamped to the image. The +1 on the right and bottom edges keeps the last
  // partly covered pixel, and a box wholly outside the image paints nothing.
  const int left = static_cast<int>(std::clamp(std::floor(min_x), 0.0, width));
  const int top = static_cast<int>(std::clamp(std::floor(min_y), 0.0, height));
  const int right = static_cast<int>(std::clamp(std::ceil(max_x) + 1, 0.0, width));
  const int bottom = static_cast<int>(std::clamp(std::ceil(max_y) + 1, 0.0, height));
  if (left >= right || top >= bottom) return {};

  OutlineBuilder builder;
  builder.add_contour(points, image_.height());
  if (!builder.fits()) return Error::plain("polygon has too many points to fill");
  std::vector<OutlineTag> tags;
  FT_Outline outline = builder.outline(tags);
  // The box is converted to the converter's upward y: with height 600, top 10 and bottom 20 become
  // a y range of 580 to 590.
  const FT_BBox clip{left, image_.height() - bottom, right, image_.height() - top};
  return render(outline, clip, colour);
}

Error CoveragePainter::paint_shape(std::span<const Contour> contours, Rgba colour) {
  OutlineBuilder builder;
  for (const Contour& contour : contours) {
    // A non-finite point in any one contour drops the whole shape, while contours with fewer than
    // three points are skipped alone.
    if (!std::all_of(contour.begin(), contour.end(), finite)) return {};
    // Fewer than three points enclose nothing.
    if (contour.size() >= 3) builder.add_contour(contour, image_.height());
  }
  // Nothing to fill when every contour was skipped or none was given.
  if (builder.points.empty()) return {};
  if (!builder.fits()) return Error::plain("SVG path has too many points to fill");
  std::vector<OutlineTag> tags;
  FT_Outline outline = builder.outline(tags);
  // No bounding box is computed for shapes, so the clip is the whole image.
  const FT_BBox clip{0, 0, image_.width(), image_.height()};
  return render(outline, clip, colour);
}

Error CoveragePainter::paint_line(Rgba colour, double width, Point from, Point to) {
  // When stroke_quad gives no quad there is nothing to paint; otherwise the stroke is filled as a
  // four-point polygon.
  const auto quad = stroke_quad(width, from, to);
  if (!quad) return {};
  return paint_polygon(*quad, colour);
}

Error CoveragePainter::paint_glyph(FT_Outline& outline, FT_Pos origin_x, FT_Pos origin_y, Rgba colour) {
  const FT_Pos far = static_cast<FT_Pos>(kFarAway) * 64;
  // An origin beyond kFarAway is skipped, so the translated outline stays inside the converter's
  // coordinate limit.
  if (origin_x < -far || origin_x > far || origin_y < -far || origin_y > far) return {};
  const FT_Pos dx = origin_x;
  // Turns the downward origin into the converter's upward y: height × 64 minus origin_y, all in
  // 26.6 units.
  const FT_Pos dy = static_cast<FT_Pos>(image_.height()) * 64 - origin_y;
  FT_Outline_Translate(&outline, dx, dy);
  const FT_BBox clip{0, 0, image_.width(), image_.height()};
  Error error = render(outline, clip, colour);
  // The translation is undone even after an error, so the caller gets the outline back unchanged.
  FT_Outline_Translate(&outline, -dx, -dy);
  return error;
}

Error CoveragePainter::render(FT_Outline& outline, const FT_BBox& clip_box, Rgba colour) {
  SpanTarget target{&image_, colour};
  FT_Raster_Params params{};
  params.source = &outline;
  // AA gives coverage values, DIRECT sends spans to the callback instead of a bitmap, and CLIP
  // applies clip_box.
  params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
  params.gray_spans = blend_spans;
  params.user = &target;
  params.clip_box = clip_box;
  if (const FT_Error code = FT_Outline_Render(library_, &outline, &params)) {
    return freetype_error("rasterise shape", code);
  }
  return {};
}

void CoveragePainter::paint_pixels(std::span<const std::uint8_t> pixels, int width, int height, int left, int top) {
  // Both loops start at the first row and column inside the image and stop at its edge, so
  // negative `top` or `left` values are handled.
  for (int row = std::max(0, -top); row < height && top + row < image_.height(); ++row) {
    for (int column = std::max(0, -left); column < width && left + column < image_.width(); ++column) {
      const std::size_t at = (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                              static_cast<std::size_t>(column)) * 4;
      // Skips pixels past the end of the buffer and pixels whose alpha is 0, which would change
      // nothing.
      if (at + 4 > pixels.size() || pixels[at + 3] == 0) continue;
      image_.blend_premultiplied(left + column, top + row, pixels.data() + at);
    }
  }
}

}  // namespace tarn::charts
