#include "charts/raster/geometry.h"

#include <cmath>
#include <numbers>

namespace tarn::charts {

std::array<Point, 4> rect_polygon(double x, double y, double width, double height) {
  return {{{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}}};
}

std::array<Point, kCircleSides> circle_polygon(double cx, double cy, double r) {
  std::array<Point, kCircleSides> corners;
  for (int k = 0; k < kCircleSides; ++k) {
    const double angle = 2 * std::numbers::pi * k / kCircleSides;
    corners[static_cast<std::size_t>(k)] = {cx + r * std::cos(angle), cy + r * std::sin(angle)};
  }
  return corners;
}

std::optional<std::array<Point, 4>> stroke_quad(double width, Point from, Point to) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const double length = std::hypot(dx, dy);
  if (length == 0) return std::nullopt;
  const double ox = dy / length * width / 2;
  const double oy = -dx / length * width / 2;
  return std::array<Point, 4>{{{from.x + ox, from.y + oy},
                               {to.x + ox, to.y + oy},
                               {to.x - ox, to.y - oy},
                               {from.x - ox, from.y - oy}}};
}

}  // namespace tarn::charts
