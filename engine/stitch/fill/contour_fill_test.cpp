// The contour pattern and the raster analyses it stands on.
#include "engine/stitch/fill/contour_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/geometry/buffer.h"
#include "engine/geometry/raster.h"
#include "engine/geometry/raster_fields.h"
#include "engine/geometry/region_index.h"

namespace engine::stitch::fill {
namespace {

using geometry::distance;
using geometry::Line;
using geometry::Point;

geometry::Ring square(double x, double y, double side) {
  return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

TEST(RasterFields, ExactDistanceIsRoundNotOctagonal) {
  const geometry::Raster r = geometry::rasterize({geometry::circleRing({0, 0}, 20, 360)}, 4);
  const auto d = geometry::exactDistance(r);
  // Pixel centres 30 pixels from the centre in every direction lie 50 pixels in.
  const int ci = static_cast<int>(std::lround(-r.cx0 * r.pxPerMm)),
            cj = static_cast<int>(std::lround(-r.cy0 * r.pxPerMm));
  const double straight = d[static_cast<std::size_t>(cj * r.w + ci + 30)];
  const double diagonal = d[static_cast<std::size_t>((cj + 21) * r.w + ci + 21)];  // 29.7 pixels out
  EXPECT_NEAR(straight, 50, 1.01);
  EXPECT_NEAR(diagonal, 50.3, 1.01);
  // The chamfer field errs by several pixels on the diagonal; this one does not.
  const auto chamfer = geometry::distanceFieldOf(r);
  EXPECT_GT(std::fabs(chamfer.distance[static_cast<std::size_t>((cj + 21) * r.w + ci + 21)] - diagonal), 0.5);
}

TEST(RasterFields, ExactDistanceMatchesTheNearestOutsidePixel) {
  // A ring with a hole, touching the raster's edge: beyond it counts as outside.
  const geometry::Rings rings = {geometry::circleRing({0, 0}, 6, 90), geometry::circleRing({1.5, 0.5}, 2, 40)};
  geometry::Raster r = geometry::rasterize(rings, 3);
  for (int i = 0; i < r.w; ++i) r.mask[static_cast<std::size_t>(r.w * (r.h / 2) + i)] = 1;
  const auto d = geometry::exactDistance(r);
  for (int j = 0; j < r.h; ++j) {
    for (int i = 0; i < r.w; ++i) {
      double best = 0;
      if (r.mask[static_cast<std::size_t>(j * r.w + i)]) {
        best = std::min({i + 1, j + 1, r.w - i, r.h - j});
        for (int q = 0; q < r.h; ++q) {
          for (int p = 0; p < r.w; ++p) {
            if (!r.mask[static_cast<std::size_t>(q * r.w + p)]) best = std::min(best, std::hypot(p - i, q - j));
          }
        }
      }
      ASSERT_DOUBLE_EQ(d[static_cast<std::size_t>(j * r.w + i)], best) << i << "," << j;
    }
  }
}

TEST(RasterFields, IsoLinesCloseAndSaddlesFollowTheRule) {
  // A 2 x 2 saddle: corners 0 and 2 above 0.5, mean 0.5 + 0.1.
  const std::vector<double> v = {1, 0, 0, 1.4};
  const auto mean = geometry::isoLines(v, 2, 2, {0.5}, geometry::Saddle::Mean);
  const auto apart = geometry::isoLines(v, 2, 2, {0.5}, geometry::Saddle::Separate);
  ASSERT_EQ(mean[0].size(), 2u);
  ASSERT_EQ(apart[0].size(), 2u);
  // Mean above the level: the corners below (top-right, bottom-left) are cut off.
  const auto cutsOff = [](const geometry::IsoLine& line, Point corner) {
    return std::all_of(line.points.begin(), line.points.end(), [&](Point q) { return distance(q, corner) < 0.75; });
  };
  EXPECT_TRUE(cutsOff(mean[0][0], {1, 0}) || cutsOff(mean[0][1], {1, 0}));
  EXPECT_TRUE(cutsOff(apart[0][0], {0, 0}) || cutsOff(apart[0][1], {0, 0}));
  // A plateau in a 5 x 5 grid gives one closed line per level, every level in one pass.
  std::vector<double> hill(25, 0);
  for (int j = 1; j < 4; ++j) {
    for (int i = 1; i < 4; ++i) hill[static_cast<std::size_t>(j * 5 + i)] = (i == 2 && j == 2) ? 2 : 1;
  }
  const auto levels = geometry::isoLines(hill, 5, 5, {0.5, 1.5, 3}, geometry::Saddle::Mean);
  ASSERT_EQ(levels.size(), 3u);
  ASSERT_EQ(levels[0].size(), 1u);
  EXPECT_TRUE(levels[0][0].closed);
  EXPECT_EQ(levels[0][0].points.size(), 12u);
  ASSERT_EQ(levels[1].size(), 1u);
  EXPECT_TRUE(levels[1][0].closed);
  EXPECT_TRUE(levels[2].empty());
}

TEST(RasterFields, LabelsAreFourConnected) {
  const std::vector<std::uint8_t> mask = {1, 0, 1,  //
                                          0, 1, 0,  //
                                          1, 1, 0};
  const auto label = geometry::labels4(mask, 3, 3);
  EXPECT_EQ(label, (std::vector<int>{0, -1, 1, -1, 2, -1, 2, 2, -1}));
}

TEST(ContourFill, ASquareSewsItsOutlineRingsInwardAndACentreLineInOneRun) {
  const geometry::Rings rings = {square(0, 0, 20)};
  const auto runs = contourFill(rings, 2, 3);
  ASSERT_EQ(runs.size(), 1u);
  const Line& run = runs[0];
  const geometry::RegionIndex index(rings);
  // The depths the needle points sit at: the outline, then every 2 mm from 1.06 mm.
  std::vector<int> seen(6, 0);
  for (const Point q : run) {
    const double d = index.distance(q);
    for (int k = 0; k < 6; ++k) {
      const double level = k == 0 ? 0 : 8.5 / 8 + 2 * (k - 1);
      seen[static_cast<std::size_t>(k)] += std::fabs(d - level) < 0.1;
    }
  }
  for (int k = 0; k < 6; ++k) EXPECT_GT(seen[static_cast<std::size_t>(k)], 3) << k;
  EXPECT_LT(distance(run.front(), {0, 0}), 1e-9);  // the outline first, from its first corner
  EXPECT_LT(distance(run.back(), {10, 10}), 1.5);  // a short centre line last
  for (std::size_t k = 1; k < run.size(); ++k) EXPECT_LE(distance(run[k - 1], run[k]), 3 + 1e-9);
  EXPECT_TRUE(contourFill({}, 2, 3).empty());
}

TEST(ContourFill, AThinBandGivesItsRingsOnly) {
  // Bands narrower than where the rings or a centre line would lie: the
  // leftover reaches around the hole, so no centre line crosses it.
  for (const double inner : {9.5, 9.45}) {
    SCOPED_TRACE(inner);
    geometry::Ring hole = geometry::circleRing({0, 0}, inner, 180);
    std::reverse(hole.begin(), hole.end());
    const geometry::Rings band = {geometry::circleRing({0, 0}, 10, 180), hole};
    const auto runs = contourFill(band, 0.4, 3);
    ASSERT_FALSE(runs.empty());
    const geometry::RegionIndex index(band);
    for (const Line& run : runs) {
      for (std::size_t k = 0; k < run.size(); ++k) {
        // On the outline, or on a ring traced a level in; never across the hole.
        const double r = std::hypot(run[k].x, run[k].y);
        EXPECT_TRUE(r >= inner - 0.05 && r <= 10.05) << r;
        if (k == 0) continue;
        EXPECT_LE(distance(run[k - 1], run[k]), 3 + 1e-9);
        const Point mid = geometry::lerp(run[k - 1], run[k], 0.5);
        EXPECT_GE(std::hypot(mid.x, mid.y), inner - 0.2);  // a 3 mm chord's sagitta is 0.12 mm
      }
    }
  }
}

}  // namespace
}  // namespace engine::stitch::fill
