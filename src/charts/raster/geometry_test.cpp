#include "charts/raster/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarn::charts {
namespace {

void expect_near(Point actual, Point expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9);
  EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

TEST(Geometry, StrokeIsAButtEndedQuadOfTheGivenWidth) {
  auto horizontal = stroke_quad(2, {1, 5}, {9, 5});
  ASSERT_TRUE(horizontal);
  expect_near((*horizontal)[0], {1, 4});
  expect_near((*horizontal)[1], {9, 4});
  expect_near((*horizontal)[2], {9, 6});
  expect_near((*horizontal)[3], {1, 6});

  auto diagonal = stroke_quad(std::sqrt(2.0), {0, 0}, {3, 3});
  ASSERT_TRUE(diagonal);
  expect_near((*diagonal)[0], {0.5, -0.5});
  expect_near((*diagonal)[2], {2.5, 3.5});

  EXPECT_FALSE(stroke_quad(2, {4, 4}, {4, 4}));
}

TEST(Geometry, CircleIsA24GonStartingOnTheRight) {
  const auto corners = circle_polygon(10, 20, 5);
  expect_near(corners[0], {15, 20});
  expect_near(corners[6], {10, 25});  // a quarter turn, y down
  expect_near(corners[12], {5, 20});
  for (const Point& p : corners) EXPECT_NEAR(std::hypot(p.x - 10, p.y - 20), 5, 1e-9);
}

}  // namespace
}  // namespace tarn::charts
