// The wave patterns, the clip that keeps them inside and the outline join.
#include "engine/stitch/fill/wave_fill.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/geometry/polyline.h"
#include "engine/stitch/fill/outline_join.h"

namespace engine::stitch::fill {
namespace {

using geometry::distance;
using geometry::Line;
using geometry::Point;

geometry::Ring square(double x, double y, double side) {
  return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

TEST(WaveFill, AmplitudesFollowThePattern) {
  const std::vector<std::tuple<const char*, double, double, double>> cases = {{"meander", 0.5, 4, 0.21},
                                                                              {"meander", -1, 4, 0.42},
                                                                              {"chevron", 0.4, 4, 1.41421},
                                                                              {"chevron", 0.4, 0.2, 0.17678},
                                                                              {"standard", 0.4, 4, 0}};
  for (const auto& [pattern, spacing, stitch, amplitude] : cases) {
    EXPECT_NEAR(waveAmplitude(pattern, spacing, stitch), amplitude, 1e-5) << pattern << " " << spacing;
  }
}

TEST(WaveFill, ChevronCornersAreNeedlePointsAndStitchesStayWithinLength) {
  const geometry::Rings box = {square(-50, -50, 100)};
  const auto runs = waveRows({{{-20, 0}, {20, 0}}}, box, 0, 0.4, "chevron", 4);
  ASSERT_EQ(runs.size(), 1u);
  const double W = 4 * std::sqrt(2.0), A = std::sqrt(2.0);
  // Rows run along x (angle 0) and swing along y; every crest and trough is a needle point.
  int corners = 0;
  for (const Point q : runs[0]) {
    const double m = q.x / (W / 2);
    if (std::fabs(m - std::round(m)) < 1e-9) {
      ++corners;
      EXPECT_NEAR(std::fabs(q.y), A, 1e-9);
    }
    EXPECT_LE(std::fabs(q.y), A + 1e-9);
  }
  EXPECT_EQ(corners, static_cast<int>(std::floor(20 / (W / 2))) * 2 + 1);
  for (std::size_t k = 1; k < runs[0].size(); ++k) EXPECT_LE(distance(runs[0][k - 1], runs[0][k]), 4 * 1.001);
}

TEST(WaveFill, MeanderAtNarrowSpacingSwingsByItsAmplitudeWithRowsOutOfStep) {
  const geometry::Rings box = {square(-50, -50, 100)};
  const auto runs = waveRows({{{-40, 0}, {40, 0}}, {{-40, 0.5}, {40, 0.5}}}, box, 0, 0.5, "meander", 4);
  ASSERT_EQ(runs.size(), 2u);
  double largest = 0;
  for (const Point q : runs[0]) largest = std::max(largest, std::fabs(q.y));
  EXPECT_GT(largest, 0.2);
  EXPECT_LE(largest, 0.21 + 1e-9);
  // Random mode: each row has its own period and phase, so the two rows do not swing together.
  int apart = 0;
  for (std::size_t k = 0; k < std::min(runs[0].size(), runs[1].size()); ++k) {
    apart += std::fabs((runs[1][k].y - 0.5) - runs[0][k].y) > 0.05;
  }
  EXPECT_GT(apart, 10);
}

TEST(WaveFill, AnExcursionFollowsTheRingItLeftAndCrossesBetweenRings) {
  const Line out = clipToShape({{8, 5}, {12, 5}, {12, 12}, {5, 12}, {5, 8}}, {square(0, 0, 10)}, 100);
  const Line expected = {{8, 5}, {10, 5}, {10, 10}, {5, 10}, {5, 8}};
  ASSERT_EQ(out.size(), expected.size());
  for (std::size_t k = 0; k < out.size(); ++k) EXPECT_LT(distance(out[k], expected[k]), 1e-9) << k;
  // Over a hole: around its edge; from one island to another: straight across.
  const Line around = clipToShape({{1, 5}, {9, 5}}, {square(0, 0, 10), square(4, 4, 2)}, 100);
  ASSERT_EQ(around.size(), 6u);
  for (const Point q : around) EXPECT_FALSE(q.x > 4 && q.x < 6 && q.y > 4 && q.y < 6);
  const Line across = clipToShape({{5, 5}, {25, 5}}, {square(0, 0, 10), square(20, 0, 10)}, 100);
  ASSERT_EQ(across.size(), 4u);
  EXPECT_LT(distance(across[1], {10, 5}), 1e-9);
  EXPECT_LT(distance(across[2], {20, 5}), 1e-9);
  // A long stitch is cut into equal ones.
  EXPECT_EQ(clipToShape({{1, 1}, {9, 1}}, {square(0, 0, 10)}, 3).size(), 4u);
}

TEST(OutlineJoin, RowsEndingOnOneRingAreWalkedTogether) {
  const geometry::Rings rings = {square(0, 0, 10)};
  // Two rows ending on the right edge, one on the left, and a stray run off the outline.
  const std::vector<Line> runs = {{{0, 1}, {10, 1}}, {{0, 9}, {10, 9}}, {{5, 5}, {6, 5}}};
  const auto joined = joinAlongOutline(runs, rings, 3);
  ASSERT_EQ(joined.size(), 2u);
  const Line& first = joined[0];
  EXPECT_EQ(first.front(), (Point{0, 1}));
  EXPECT_EQ(first.back(), (Point{0, 9}));
  // The walk up the right edge in steps of at most 3 mm.
  for (std::size_t k = 1; k < first.size(); ++k) EXPECT_LE(distance(first[k - 1], first[k]), 10 + 1e-9);
  int onEdge = 0;
  for (const Point q : first) onEdge += std::fabs(q.x - 10) < 1e-9 && q.y > 1 && q.y < 9;
  EXPECT_EQ(onEdge, 2);  // 8 mm cut into three steps
  EXPECT_EQ(joined[1], runs[2]);
  // A walk longer than the limit does not join.
  EXPECT_EQ(joinAlongOutline(runs, rings, 3, 5).size(), 3u);
}

}  // namespace
}  // namespace engine::stitch::fill
