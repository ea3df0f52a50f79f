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

namespace engine::stitch::fill {
namespace {

// Both parts' rows of a 60 x 20 mm rectangle at 0.4 mm, sewn as the fill sews them.
struct RectangleRows {
  GradientParams g = gradient(0.5, 0.5);
  GradientBand band{15, 45, 1.7};
  std::vector<RowSegment> part1, part2;
  RowsSewer sew;

  RectangleRows() {
    for (int k = 0; k < 50; ++k) {
      const RowSplit s = splitGradientRow(0, 60, k, 0, 60, g);
      for (const Span& p : s.part1) part1.push_back({k, 0.2 + 0.4 * k, p.x0, p.x1});
      for (const Span& p : s.part2) part2.push_back({k, 0.2 + 0.4 * k, p.x0, p.x1});
    }
    const double seed = gradientSeed(g);
    sew = [this, seed](const std::vector<RowSegment>& rows, bool lowSide) {
      const RowStitcher stitcher = [](const RowSegment& seg, double from, double to) {
        std::vector<double> xs = rowNeedles(std::min(from, to), std::max(from, to), 3, 0, std::nullopt);
        if (from > to) std::reverse(xs.begin(), xs.end());
        Line out;
        for (const double x : xs) out.push_back({x, seg.y});
        return out;
      };
      const InsideTest inside = [](Point a, Point b) { return a.x >= 0 && b.x <= 60 && a.y >= 0 && b.y <= 20; };
      return sewGradientRows(rows, lowSide, seed, 3, stitcher, band.edge(lowSide), inside);
    };
  }
};

// Stitched length of the runs per 2 mm bin along x inside the band.
std::vector<double> bandDensity(const std::vector<Line>& a, const std::vector<Line>& b, const GradientBand& band) {
  std::vector<double> bins(static_cast<std::size_t>((band.end - band.start) / 2), 0);
  for (const auto* runs : {&a, &b}) {
    for (const Line& run : *runs) {
      for (std::size_t i = 1; i < run.size(); ++i) {
        const int n = static_cast<int>(std::ceil(distance(run[i - 1], run[i]) / 0.1));
        for (int k = 0; k < n; ++k) {
          const double x = run[i - 1].x + (run[i].x - run[i - 1].x) * (k + 0.5) / n;
          const double bin = std::floor((x - band.start) / 2);
          if (bin >= 0 && bin < bins.size()) bins[static_cast<std::size_t>(bin)] += distance(run[i - 1], run[i]) / n;
        }
      }
    }
  }
  return bins;
}

double spread(const std::vector<double>& v) {
  return *std::max_element(v.begin(), v.end()) / *std::min_element(v.begin(), v.end());
}

TEST(GradientFill, FillerRowsEvenOutTheDensityInTheBand) {
  RectangleRows r;
  const auto even1 = evenGradientDensity(r.part1, r.part2, r.band, 0, 60, true, r.sew);
  const auto even2 = evenGradientDensity(r.part2, r.part1, r.band, 0, 60, false, r.sew);
  const double before = spread(bandDensity(r.sew(r.part1, true), r.sew(r.part2, false), r.band));
  const double after = spread(bandDensity(r.sew(even1, true), r.sew(even2, false), r.band));
  EXPECT_LT(after, before);
  // Fillers lie halfway between rows, within the band and beyond its edge
  // on their own side by at most the reach (clamped to the rows' overlap).
  ASSERT_GT(even1.size() + even2.size(), r.part1.size() + r.part2.size());
  for (const auto* rows : {&even1, &even2}) {
    const bool low = rows == &even1;
    for (const RowSegment& s : *rows) {
      if (std::fabs(std::fmod(s.y - 0.2, 0.4)) < 1e-9 || std::fabs(std::fmod(s.y - 0.2, 0.4) - 0.4) < 1e-9) continue;
      EXPECT_NEAR(std::fmod(s.y, 0.4), 0, 1e-9);
      if (low) EXPECT_NEAR(s.x0, r.band.edge(true) - 0.4, 1e-9);
      else EXPECT_NEAR(s.x1, r.band.edge(false) + 0.4, 1e-9);
      EXPECT_GE(s.x0, r.band.edge(true) - 0.4 - 1e-9);
      EXPECT_LE(s.x1, r.band.edge(false) + 0.4 + 1e-9);
    }
  }
}

TEST(GradientFill, RunTurnsStayBeyondTheBandOnTheirPartsSide) {
  // Rows across the gradient (along x), one run per row: each part's steps
  // between rows lie outside the band [10, 30] widened by half the overlap.
  std::vector<Line> rows;
  for (int k = 0; k < 30; ++k) rows.push_back({{0, 0.4 * k}, {20, 0.4 * k}, {40, 0.4 * k}});
  const InsideTest inside = [](Point, Point) { return true; };
  for (const int part : {1, 2}) {
    SCOPED_TRACE(part);
    GradientParams g = gradient(0.5, 0.5);
    g.part = part;
    const auto runs = splitGradientRuns(rows, {1, 0}, 0, 40, g, 3, inside);
    int steps = 0;
    for (const Line& run : runs) {
      for (std::size_t i = 1; i < run.size(); ++i) {
        EXPECT_LE(distance(run[i - 1], run[i]), 3 + 1e-9);
        if (run[i - 1].y == run[i].y) continue;
        ++steps;
        if (part == 1) EXPECT_LE(run[i].x, 10 - 0.85 - 0.15 + 1e-9);
        else EXPECT_GE(run[i].x, 30 + 0.85 + 0.15 - 1e-9);
      }
    }
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_GE(steps, 29);
  }
}

}  // namespace
}  // namespace engine::stitch::fill
