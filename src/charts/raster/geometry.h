// The shapes the rasteriser fills, as polygons in image pixels (one SVG user
// unit is one pixel, y down).
#pragma once

#include <array>
#include <optional>
#include <vector>

namespace tarn::charts {

struct Point {
  double x = 0;
  double y = 0;

  bool operator==(const Point&) const = default;
};

// One subpath of path data; a closed one ends with its first point again.
using Contour = std::vector<Point>;

std::array<Point, 4> rect_polygon(double x, double y, double width, double height);

// Circles are drawn as 24-sided polygons, plenty for the markers of a chart.
inline constexpr int kCircleSides = 24;
std::array<Point, kCircleSides> circle_polygon(double cx, double cy, double r);

// The quadrilateral of a butt-ended stroke of `width` from `from` to `to`;
// none for a segment of length 0.
std::optional<std::array<Point, 4>> stroke_quad(double width, Point from, Point to);

}  // namespace tarn::charts
