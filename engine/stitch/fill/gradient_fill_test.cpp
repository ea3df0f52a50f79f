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
    const FillParams p =
        readFillParams({{"gradient", {{"colorId", "b"}, {"position", 0.5}, {"width", 0.2}, {"overlapMm", given}}}});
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

TEST(GradientFill, RunsSplitByProjectionOrByTheirOwnLength) {
  // One run 20 mm long on [10, 30] of an extent [0, 40], split at the
  // middle: by projection at x = 20, in arc mode at its own middle (also 20
  // mm along it from its start); a run kept whole stays whole.
  const Line run = {{10, 0}, {20, 0}, {30, 0}};
  const Line shortRun = {{10, 0}, {14, 0}, {18, 0}};
  const InsideTest inside = [](Point, Point) { return true; };
  struct Case {
    const char* name;
    Line run;
    bool arc, part2, reversed, whole;
    double from, to;  // the sewn stretch along x
  } cases[] = {
      {"projection, part 1", run, false, false, false, false, 10, 20.85},
      {"projection, part 2", run, false, true, false, false, 19.15, 30},
      {"projection, a short run below the middle", shortRun, false, true, false, false, 0, 0},
      {"arc, a short run's own middle", shortRun, true, true, false, false, 13.15, 18},
      {"arc, part 1", run, true, false, false, false, 10, 20.85},
      {"arc, reversed: part 1 from the far end", shortRun, true, false, true, false, 13.15, 18},
      {"kept whole", run, false, true, false, true, 10, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GradientParams g = gradient(0.5, 0);
    g.reversed = c.reversed;
    RunSplit split{{1, 0}, 0, 40, c.part2, 3};
    split.arcMode = c.arc;
    const auto runs = splitGradientRuns({{c.run, 0, c.whole}}, split, g, inside);
    if (c.to == 0) {
      EXPECT_TRUE(runs.empty());
      continue;
    }
    ASSERT_EQ(runs.size(), 1u);
    const auto [lo, hi] = std::minmax(runs[0].front().x, runs[0].back().x);
    EXPECT_NEAR(lo, c.from, 1e-9);
    EXPECT_NEAR(hi, c.to, 1e-9);
  }
}

TEST(GradientFill, MidLineFillersEvenOutTheDensityOfRowsAlongAGuide) {
  // Rows along a guide (here straight, along x): fillers run halfway
  // between neighbouring rows, within the band's bins, kept whole.
  std::vector<Line> rows;
  for (int k = 0; k < 50; ++k) {
    Line row;
    for (int i = 0; i <= 20; ++i) row.push_back({3.0 * i, 0.2 + 0.4 * k});
    rows.push_back(row);
  }
  const GradientParams g = gradient(0.5, 0.5);
  const InsideTest inside = [](Point a, Point b) { return a.x >= 0 && b.x <= 60 && a.y >= 0 && b.y <= 20; };
  std::vector<Line> plain[2], even[2];
  for (const bool part2 : {false, true}) {
    const RunSplit split{{1, 0}, 0, 60, part2, 3};
    plain[part2] = splitGradientRuns(numberedRuns(rows), split, g, inside);
    even[part2] = evenGuideGradient(rows, split, g, inside);
  }
  const GradientBand band{15, 45, 1.7};
  EXPECT_LT(spread(bandDensity(even[0], even[1], band)), spread(bandDensity(plain[0], plain[1], band)));
  int fillerPoints = 0;
  for (const auto& runs : even) {
    for (const Line& run : runs) {
      for (std::size_t i = 0; i < run.size(); ++i) {
        if (i > 0) EXPECT_LE(distance(run[i - 1], run[i]), 3 + 1e-9);
        if (std::fabs(std::fmod(run[i].y, 0.4)) > 1e-9 || run[i].y == 0) continue;
        // A point halfway between rows that is not a step between them.
        if (i > 0 && run[i - 1].y != run[i].y && (i + 1 == run.size() || run[i + 1].y != run[i].y)) continue;
        ++fillerPoints;
        EXPECT_GE(run[i].x, 14 - 1e-9);  // the band's bins, 2 mm wide
        EXPECT_LE(run[i].x, 46 + 1e-9);
      }
    }
  }
  EXPECT_GT(fillerPoints, 0);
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
    const auto runs = splitGradientRuns(numberedRuns(rows), {{1, 0}, 0, 40, part == 2, 3}, g, inside);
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
