/*
 * Checks generateFill through the runs it returns, along with the splitting of paths into islands.
 * Params usually go from JSON through paramsOf and fillOf into a list of runs, which small helpers
 * then measure: distance outside the shape, stitch length, and jumps between runs. Expected
 * positions are worked out by hand from spacing and stitch length on squares. fillOf turns an
 * error into a recorded failure and an empty list, so a test whose loops would pass on no runs has
 * to assert that there are some.
 */
#include "engine/stitch/fill/fill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/geometry/polyline.h"
#include "engine/geometry/region_index.h"
#include "engine/stitch/fill/fill_shape.h"
#include "engine/stitch/fill/fill_test_shapes.h"

namespace engine::stitch::fill {
namespace {

using geometry::distance;
using nlohmann::json;
namespace shapes = testing;

struct NamedShape {
  const char* name;
  model::Path path;
  // The expected number of separate outlines, from which the trim test derives its limit.
  int islands;
};

std::vector<NamedShape> namedShapes() {
  return {{"square", shapes::square(), 1},
          {"ring", shapes::ring(), 1},
          {"C", shapes::cShape(), 1},
          {"three islands", shapes::threeIslands(), 3}};
}

FillParams paramsOf(const json& j) { return readFillParams(j); }

// A maximum of 0 sets no limit from the context, as satinSplitLength passes over values that are
// not positive.
FillContext satinContext(double maxSatinMm) {
  FillContext ctx;
  ctx.maxSatinStitchMm = maxSatinMm;
  return ctx;
}

std::vector<Line> fillOf(const model::Path& path, const FillParams& p, const FillContext& ctx = {}) {
  auto runs = generateFill(path, p, ctx);
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; the empty
  // list below lets the test go on after an error.
  EXPECT_TRUE(runs) << (runs ? "" : runs.error().detail);
  return runs ? *runs : std::vector<Line>{};
}

// Counts the gaps between the end of one run and the start of the next that exceed trimMm; a gap
// of exactly 8 mm does not count. Each run must have at least one point.
int trims(const std::vector<Line>& runs, double trimMm = 8) {
  int n = 0;
  for (std::size_t k = 1; k < runs.size(); ++k) n += distance(runs[k - 1].back(), runs[k].front()) > trimMm;
  return n;
}

// Every stitch (needle points and the points between them every 0.2 mm)
// lies inside the shape or within the tolerance of its outline.
void expectInside(const std::vector<Line>& runs, const model::Path& path, double tolerance) {
  const geometry::RegionIndex index(prepareFillShape(path).rings);
  for (const Line& run : runs) {
    for (std::size_t k = 1; k < run.size(); ++k) {
      // A 3.5 mm stitch is cut into 18 steps of about 0.19 mm. The minimum of 1 keeps the division
      // below defined for a stitch of length 0.
      const int steps = std::max(1, static_cast<int>(std::ceil(distance(run[k - 1], run[k]) / 0.2)));
      for (int s = 0; s <= steps; ++s) {
        const Point q = geometry::lerp(run[k - 1], run[k], static_cast<double>(s) / steps);
        // The distance matters only for points outside; a point deep inside is far from the
        // outline and still right.
        if (!index.contains(q)) {
          ASSERT_LE(index.distance(q), tolerance) << q.x << "," << q.y;
        }
      }
    }
  }
}

double longestStitch(const std::vector<Line>& runs) {
  double longest = 0;
  for (const Line& run : runs) {
    for (std::size_t k = 1; k < run.size(); ++k) longest = std::max(longest, distance(run[k - 1], run[k]));
  }
  return longest;
}

// Four shapes, ten patterns and three angles make 120 fills. The pull compensation of 0.2 mm
// widens the rows past the outline, so the tolerance has to include it: 0.25 mm in general and
// about 0.33 mm for contour.
TEST(Fill, EveryPatternStaysInsideWithinItsStitchLength) {
  const char* patterns[] = {"standard", "brick", "diagonal",   "random", "lanes",
                            "wave",     "tile",  "crosshatch", "satin",  "contour"};
  for (const NamedShape& shape : namedShapes()) {
    for (const char* pattern : patterns) {
      for (double angle : {0.0, 30.0, 90.0}) {
        SCOPED_TRACE(std::string(shape.name) + " " + pattern + " " + std::to_string(angle));
        const FillParams p = paramsOf({{"pattern", pattern},
                                       {"angleDeg", angle},
                                       {"spacingMm", 0.5},
                                       {"maxStitchLenMm", 3.5},
                                       {"pullCompMm", 0.2}});
        const std::vector<Line> runs = fillOf(shape.path, p, satinContext(8));
        ASSERT_FALSE(runs.empty());
        // Contour rings follow the outline grown by the pull compensation: mitred at the corners.
        expectInside(runs, shape.path, (std::string(pattern) == "contour" ? 0.2 * std::sqrt(2) : 0.2) + 0.05);
        // Satin is not bound by maxStitchLenMm: its limit is the 8 mm from satinContext.
        const double maxLen = std::string(pattern) == "satin" ? 8 : 3.5;
        EXPECT_LE(longestStitch(runs), maxLen + 1e-9);
        // Each island is sewn: some needle point lies in each.
        for (const model::Path& island : splitFillIslands(shape.path)) {
          // The checks above would also pass if an island had been left out, so each one is looked
          // up by itself.
          const geometry::RegionIndex index(prepareFillShape(island).rings);
          bool sewn = false;
          for (const Line& run : runs) {
            for (const Point& q : run) sewn = sewn || index.contains(q);
          }
          EXPECT_TRUE(sewn);
        }
      }
    }
  }
}

// One outline should be sewn without a long jump and three with at most two, whatever the angle;
// the ring and the C show that rows interrupted by a hole or a gap do not add trims.
TEST(Fill, SerpentineNeedsNoMoreTrimsThanIslandsMinusOne) {
  for (const NamedShape& shape : namedShapes()) {
    for (double angle : {0.0, 45.0, 90.0, 135.0}) {
      SCOPED_TRACE(std::string(shape.name) + " " + std::to_string(angle));
      const FillParams p = paramsOf({{"angleDeg", angle}, {"spacingMm", 0.4}, {"maxStitchLenMm", 4}});
      const std::vector<Line> runs = fillOf(shape.path, p);
      EXPECT_LE(trims(runs), shape.islands - 1);
      expectInside(runs, shape.path, 0.05);
    }
  }
}

TEST(Fill, RowsLieOnTheSpacingGrid) {
  const FillParams p = paramsOf({{"angleDeg", 0}, {"spacingMm", 0.5}, {"maxStitchLenMm", 4}});
  const std::vector<Line> runs = fillOf(shapes::square(20), p);
  std::set<long> rows;
  for (const Line& run : runs) {
    for (const Point& q : run) {
      // Rows lie half a spacing in from the edge: y = 0.25, 0.75 and so on up to 19.75. That makes
      // k run from 0 to 39, the 40 rows expected below. Needle points on the links between rows
      // have to sit on a row too.
      const double k = (q.y - 0.25) / 0.5;
      ASSERT_NEAR(k, std::round(k), 1e-6) << q.y;
      rows.insert(std::lround(k));
    }
  }
  EXPECT_EQ(rows.size(), 40u);
}

// The needle grid: along the rows of a 0-degree square, the interior needle
// x positions of each row follow the pattern's offset.
std::vector<std::vector<double>> interiorNeedlesByRow(const std::vector<Line>& runs, double spacing) {
  std::vector<std::vector<double>> rows;
  for (const Line& run : runs) {
    for (const Point& q : run) {
      // With spacing 1, y = 2.5 gives row 2. This holds for a 0-degree fill of the 20 mm square,
      // whose rows start at y = spacing / 2.
      const auto r = static_cast<std::size_t>(std::lround((q.y - spacing / 2) / spacing));
      // Needles within 1.5 mm of the sides are left out, because the grid gives way to the row
      // ends there.
      if (q.x < 1.5 || q.x > 18.5) continue;
      if (rows.size() <= r) rows.resize(r + 1);
      rows[r].push_back(q.x);
    }
  }
  return rows;
}

TEST(Fill, BrickRowsAlternateByHalfAStitch) {
  const FillParams p = paramsOf({{"pattern", "brick"}, {"angleDeg", 0}, {"spacingMm", 1}, {"maxStitchLenMm", 4}});
  const auto rows = interiorNeedlesByRow(fillOf(shapes::square(20), p), 1);
  ASSERT_GE(rows.size(), 4u);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (double x : rows[r]) {
      // The distance from x to the nearest multiple of the 4 mm stitch length: x = 6 gives 2.
      // Taking the smaller of phase and 4 - phase makes 7.9999999 count as nearly 0 instead of
      // nearly 4. Even rows should give 0, odd rows 2.
      const double phase = std::fmod(x, 4.0);
      EXPECT_NEAR(std::min(phase, 4 - phase), r % 2 == 0 ? 0 : 2, 1e-6) << r << " " << x;
    }
  }
}

TEST(Fill, CrosshatchNeedlesSitOnTheOtherPassRows) {
  struct Case {
    double spacing, length, period;
  };
  // The period of 1.2 is three spacings of 0.4. A spacing of 5 exceeds the 4 mm stitch length, and
  // there the period is half a spacing, 2.5.
  for (const Case& c : {Case{0.4, 4, 1.2}, Case{5, 4, 2.5}}) {
    SCOPED_TRACE(c.spacing);
    const double spacing = c.spacing, length = c.length;
    const FillParams p =
        paramsOf({{"pattern", "crosshatch"}, {"angleDeg", 0}, {"spacingMm", spacing}, {"maxStitchLenMm", length}});
    const std::vector<Line> runs = fillOf(shapes::square(40), p);
    // Interior needle points of horizontal rows (away from the row ends,
    // where the grid gives way) sit one period apart, starting on a row of
    // the vertical pass.
    int checked = 0;
    for (const Line& run : runs) {
      for (std::size_t k = 1; k + 1 < run.size(); ++k) {
        // Both neighbours must share the needle's y, which leaves out the vertical pass and the
        // turns at the row ends.
        const bool horizontal = run[k - 1].y == run[k].y && run[k].y == run[k + 1].y;
        if (!horizontal || run[k].x < 4 || run[k].x > 36) continue;
        // Whole values of t are the grid: with spacing 0.4, x = 5 gives (5 - 0.2) / 1.2 = 4.
        const double t = (run[k].x - spacing / 2) / c.period;
        EXPECT_NEAR(t, std::round(t), 1e-6) << run[k].x;
        ++checked;
      }
    }
    // Without this, a fill with no matching needle points would pass unchecked.
    EXPECT_GT(checked, 10);
  }
}

TEST(Fill, UnknownPatternFillsAsStandard) {
  // base names no pattern, so the test compares an unknown name with the omitted default. The runs
  // must be equal point for point, which also requires the same input to give the same fill twice.
  const json base = {{"angleDeg", 20}, {"spacingMm", 0.4}, {"maxStitchLenMm", 3}};
  json unknown = base;
  unknown["pattern"] = "sparkles";
  EXPECT_EQ(fillOf(shapes::cShape(), paramsOf(unknown)), fillOf(shapes::cShape(), paramsOf(base)));
}

// Neither the context nor the params give a split length, so the stitches span the full 20 mm
// although maxStitchLenMm is 3.
TEST(Fill, SatinWithoutSplitSewsEachRowBorderToBorder) {
  const FillParams p = paramsOf({{"pattern", "satin"}, {"angleDeg", 0}, {"spacingMm", 0.5}, {"maxStitchLenMm", 3}});
  const std::vector<Line> runs = fillOf(shapes::square(20), p, satinContext(0));
  ASSERT_EQ(runs.size(), 1u);
  // The short links at the border are pruned: every stitch crosses the shape.
  const Line& run = runs.front();
  for (std::size_t k = 1; k < run.size(); ++k) {
    EXPECT_NEAR(std::fabs(run[k].x - run[k - 1].x), 20, 1e-9) << k;
  }
  // 20 mm at a spacing of 0.5 makes 40 rows, with at least one needle point for each.
  EXPECT_GE(run.size(), 40u);
}

TEST(Fill, EdgeContourEndsOnTheOutlineAfterOneTurn) {
  const FillParams p = paramsOf({{"angleDeg", 0}, {"spacingMm", 0.5}, {"maxStitchLenMm", 3}, {"edgeContour", true}});
  const std::vector<Line> runs = fillOf(shapes::square(20), p);
  ASSERT_FALSE(runs.empty());
  const Line& last = runs.back();
  const Point end = last.back();
  // Exact comparison works because the sides of the square lie at whole coordinates.
  EXPECT_TRUE(end.x == 0 || end.x == 20 || end.y == 0 || end.y == 20);
  // The turn visits all four corners after the cover.
  int corners = 0;
  for (const Point& c : {Point{0, 0}, Point{20, 0}, Point{20, 20}, Point{0, 20}}) {
    // Looks at the last 40 points only, so corners met earlier in the cover do not count; the last
    // run must be at least that long. A turn of 80 mm in stitches of up to 3 mm takes 28 if each
    // side is divided by itself, so 40 has room for all of it.
    corners += std::count(last.end() - 40, last.end(), c) > 0;
  }
  EXPECT_EQ(corners, 4);
}

// Asks only that each fill succeeds, which fillOf checks, and that no run is shorter than one
// stitch. An empty result passes.
TEST(Fill, DegenerateShapesGiveFewOrNoRuns) {
  const std::vector<std::pair<const char*, model::Path>> cases = {
      {"empty", {}},
      {"a point", {{shapes::polygon({{1, 1}})}}},
      {"zero-area ring", {{shapes::polygon({{0, 0}, {10, 0}, {20, 0}})}}},
      {"sliver", {{shapes::rect(0, 0, 30, 0.01)}}},
      {"self-intersecting", {{shapes::polygon({{0, 0}, {20, 20}, {20, 0}, {0, 20}})}}},
      {"collinear holes", {{shapes::rect(0, 0, 10, 10), shapes::rect(0, 0, 10, 10)}}},
  };
  for (const auto& [name, path] : cases) {
    SCOPED_TRACE(name);
    for (const char* pattern : {"standard", "crosshatch", "satin", "contour", "meander", "chevron"}) {
      const FillParams p = paramsOf({{"pattern", pattern}, {"spacingMm", 0.4}, {"maxStitchLenMm", 3}});
      const std::vector<Line> runs = fillOf(path, p);
      for (const Line& r : runs) EXPECT_GE(r.size(), 2u);
    }
  }
}

TEST(Fill, UnbuiltKindsAreUnavailable) {
  const std::vector<json> cases = {
      {{"coverThin", true}},
  };
  for (const json& params : cases) {
    SCOPED_TRACE(params.dump());
    auto runs = generateFill(shapes::square(), readFillParams(params));
    ASSERT_FALSE(runs);
    // The code is compared, not only the failure, so an error for some other reason does not pass.
    EXPECT_EQ(runs.error().code, "fill.unavailable");
  }
  // The counterpart: a plain fill with an option spelled out must still succeed.
  EXPECT_TRUE(generateFill(shapes::square(), readFillParams({{"underlay", "none"}})));
}

TEST(Fill, IslandsStartNearTheNeedleAndEndNearTheNext) {
  const FillParams p = paramsOf({{"angleDeg", 0}, {"spacingMm", 0.5}, {"maxStitchLenMm", 3}});
  FillContext ctx;
  ctx.startNear = Point{72, 17};
  ctx.endNear = Point{0, 0};
  const std::vector<Line> runs = fillOf(shapes::threeIslands(), p, ctx);
  ASSERT_FALSE(runs.empty());
  // Both ends are checked against the same 8 mm that trims uses, so the way to either hint would
  // not count as a trim.
  EXPECT_LT(distance(runs.front().front(), *ctx.startNear), 8);
  EXPECT_LT(distance(runs.back().back(), *ctx.endNear), 8);
  // Exactly two: three islands need two long jumps between them, and a third would mean that one
  // island was sewn in separate pieces.
  EXPECT_EQ(trims(runs), 2);
}

// The last case shows that a hole does not add to the count and does not stop the split: the
// square from 2 to 5 stays with the outline around it, and the distant square becomes a part of
// its own.
TEST(FillIslands, SplitsSeparateOutlinesOnly) {
  const std::vector<std::tuple<const char*, model::Path, std::size_t>> cases = {
      {"two squares", {{shapes::rect(0, 0, 10, 10), shapes::rect(20, 0, 10, 10)}}, 2},
      {"square with a hole", shapes::ring(), 1},
      {"overlapping squares", {{shapes::rect(0, 0, 10, 10), shapes::rect(5, 5, 10, 10)}}, 1},
      {"a hole in one of two",
       {{shapes::rect(0, 0, 10, 10), shapes::rect(2, 2, 3, 3), shapes::rect(20, 0, 10, 10)}},
       2},
  };
  for (const auto& [name, path, count] : cases) {
    SCOPED_TRACE(name);
    const auto parts = splitFillIslands(path);
    EXPECT_EQ(parts.size(), count);
  }
  const auto parts =
      splitFillIslands({{shapes::rect(0, 0, 10, 10), shapes::rect(2, 2, 3, 3), shapes::rect(20, 0, 10, 10)}});
  // ASSERT, since parts[0] below needs an element to exist.
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].subpaths.size(), 2u);  // the outline with its hole
}

}  // namespace
}  // namespace engine::stitch::fill
