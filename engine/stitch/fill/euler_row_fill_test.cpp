/*
 * Checks eulerRowFill on small hand-made outlines, with and without the closing edge contour. A
 * connected shape must come back as one run whose stitches keep to the stitch length and the
 * outline and touch each expected row. Too many rows, or an outline without area, must give no
 * runs.
 */
#include "engine/stitch/fill/euler_row_fill.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/geometry/region_index.h"

namespace engine::stitch::fill {
namespace {

using geometry::Rings;

TEST(EulerRowFill, SewsEveryRowOfAConnectedShapeInOneRunInside) {
  const std::vector<std::pair<const char*, Rings>> shapes = {
      {"square", {{{0, 0}, {20, 0}, {20, 20}, {0, 20}}}},
      {"ring", {{{0, 0}, {30, 0}, {30, 30}, {0, 30}}, {{10, 10}, {20, 10}, {20, 20}, {10, 20}}}},
      {"C", {{{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 20}, {30, 20}, {30, 30}, {0, 30}}}},
  };
  for (const auto& [name, rings] : shapes) {
    for (bool contour : {false, true}) {
      SCOPED_TRACE(std::string(name) + (contour ? " with contour" : ""));
      FillRows p;
      p.spacingMm = 2;
      p.stitchMm = 3;
      const auto runs = eulerRowFill(rings, p, contour);
      ASSERT_EQ(runs.size(), 1u);
      const geometry::RegionIndex index(rings);
      std::set<long> rows;
      for (std::size_t k = 1; k < runs[0].size(); ++k) {
        const Point a = runs[0][k - 1], b = runs[0][k];
        EXPECT_LE(geometry::distance(a, b), 3 + 1e-9);
        EXPECT_TRUE(insideSegment(a, b, index, 0.1)) << a.x << "," << a.y << " " << b.x << "," << b.y;
        if (a.y == b.y && std::fabs(std::fmod(a.y, 2.0) - 1) < 1e-9) rows.insert(std::lround(a.y));
      }
      // With 2 mm spacing the rows lie at y = 1, 3, 5 and so on: 10 in the 20 mm square, 15 in the
      // 30 mm shapes. Row parts split by a gap share one y and count once.
      EXPECT_EQ(rows.size(), 15u - (std::string(name) == "square" ? 5u : 0u));
      if (contour) {
        const Point end = runs[0].back();
        EXPECT_LT(index.distance(end), 1e-9);
      }
    }
  }
}

TEST(EulerRowFill, TooManyRowsGiveNothing) {
  FillRows p;
  p.spacingMm = 0.05;
  // 400 / 0.05 is 8000 rows, above the limit of 3000.
  EXPECT_TRUE(eulerRowFill({{{0, 0}, {400, 0}, {400, 400}, {0, 400}}}, p).empty());
  EXPECT_TRUE(eulerRowFill({{{0, 0}, {10, 0}, {20, 0}}}, p).empty());
}

}  // namespace
}  // namespace engine::stitch::fill
