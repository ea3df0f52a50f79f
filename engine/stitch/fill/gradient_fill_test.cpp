// Gradient fills: the row split, seeds, overlaps and the parts' sewing.
#include "engine/stitch/fill/gradient_fill.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine::stitch::fill {
namespace {

using geometry::distance;
using geometry::Line;
using geometry::Point;

GradientParams gradient(double position, double width, double overlap = 1.7) {
  GradientParams g;
  g.colorId = "c2";
  g.position = position;
  g.width = width;
  g.overlapMm = overlap;
  return g;
}

TEST(GradientFill, RowsSplitAtTheBoundaryWithHalfTheOverlapOnEachSide) {
  struct Case {
    const char* name;
    GradientParams g;
    double x0, x1;
    std::vector<Span> part1, part2;
  };
  GradientParams reversed = gradient(0.5, 0);
  reversed.reversed = true;
  const std::vector<Case> cases = {
      {"middle, no band", gradient(0.5, 0), 0, 40, {{0, 20.85}}, {{19.15, 40}}},
      {"reversed", reversed, 0, 40, {{19.15, 40}}, {{0, 20.85}}},
      {"a short row low", gradient(0.5, 0), 19.5, 20.3, {{19.5, 20.3}}, {}},
      {"a short row high", gradient(0.5, 0), 19.9, 20.7, {}, {{19.9, 20.7}}},
      {"a row past the band", gradient(0.25, 0), 20, 40, {}, {{20, 40}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RowSplit s = splitGradientRow(c.x0, c.x1, 3, 0, 40, c.g);
    ASSERT_EQ(s.part1.size(), c.part1.size());
    ASSERT_EQ(s.part2.size(), c.part2.size());
    for (std::size_t k = 0; k < s.part1.size(); ++k) {
      EXPECT_NEAR(s.part1[k].x0, c.part1[k].x0, 1e-9);
      EXPECT_NEAR(s.part1[k].x1, c.part1[k].x1, 1e-9);
    }
    for (std::size_t k = 0; k < s.part2.size(); ++k) {
      EXPECT_NEAR(s.part2[k].x0, c.part2[k].x0, 1e-9);
      EXPECT_NEAR(s.part2[k].x1, c.part2[k].x1, 1e-9);
    }
  }
}

TEST(GradientFill, SeedsMoveTheBoundariesAndTheDefaultSeedIsStable) {
  GradientParams a = gradient(0.5, 0.5), b = a;
  b.seed = 0.37;
  int moved = 0;
  for (int row = 0; row < 20; ++row) {
    const double ya = splitGradientRow(0, 40, row, 0, 40, a).part1.front().x1;
    EXPECT_EQ(ya, splitGradientRow(0, 40, row, 0, 40, a).part1.front().x1);
    EXPECT_GE(ya, 10 + 0.85 - 1e-9);
    EXPECT_LE(ya, 30 + 0.85 + 1e-9);
    moved += std::fabs(ya - splitGradientRow(0, 40, row, 0, 40, b).part1.front().x1) > 0.1;
  }
  EXPECT_GT(moved, 15);
  // The default seed hashes the colour and the band as the page writes them.
  EXPECT_EQ(gradientSeed(a), gradientSeed(gradient(0.5, 0.5)));
  EXPECT_NE(gradientSeed(a), gradientSeed(gradient(0.5, 0.25)));
  EXPECT_GE(gradientSeed(a), 0);
  EXPECT_LT(gradientSeed(a), 1);
}

TEST(GradientFill, OverlapsAreClampedWhenRead) {
  const std::vector<std::pair<double, double>> cases = {{10, 3.4}, {0.2, 0.8}, {2, 2}};
  for (const auto& [given, used] : cases) {
    const FillParams p = readFillParams({{"gradient", {{"colorId", "b"}, {"position", 0.5}, {"width", 0.2}, {"overlapMm", given}}}});
    EXPECT_EQ(p.gradient.overlapMm, used);
  }
  EXPECT_EQ(readFillParams({{"gradient", {{"colorId", "b"}, {"part", 2}}}}).gradient.part, 2);
}

TEST(GradientFill, RetracesJoinRunsWhoseEndsLieApart) {
  // Three rows sewn left to right: the second starts near the first's start.
  const std::vector<Line> runs = {{{0, 0}, {10, 0}, {20, 0}}, {{0, 1}, {20, 1}}, {{20, 2}, {0, 2}}};
  const auto ordered = orderGradientRuns(runs);
  ASSERT_EQ(ordered.size(), 3u);
  for (std::size_t k = 1; k < ordered.size(); ++k) EXPECT_LE(distance(ordered[k - 1].back(), ordered[k].front()), 6);
}

}  // namespace
}  // namespace engine::stitch::fill
