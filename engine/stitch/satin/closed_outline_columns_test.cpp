#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/geometry/flatten.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/region_index.h"
#include "engine/model/defaults.h"
#include "engine/stitch/satin/closed_outline_columns.h"
#include "engine/stitch/satin/column_stitcher.h"
#include "engine/stitch/satin/column_underlay.h"
#include "engine/stitch/satin/generate_satin.h"
#include "engine/stitch/satin/optimal_rungs.h"
#include "engine/stitch/satin/rail_column.h"
#include "engine/stitch/satin/ribbon_band.h"
#include "engine/stitch/satin/ring_column.h"
#include "engine/stitch/satin/satin_test_shapes.h"

namespace engine::stitch::satin {
namespace {

using namespace testing;

// The path with every anchor marked smooth: drawn curves, not corners.
model::Path smoothed(model::Path path) {
  for (model::Subpath& sub : path.subpaths) {
    for (model::Anchor& a : sub.anchors) a.smooth = true;
  }
  return path;
}

SatinParams params(const std::string& underlay, double spacing = 0.4) {
  return readSatinParams({{"mode", "satin"}, {"spacingMm", spacing}, {"underlay", underlay}}, 8);
}

bool insideOrOn(const geometry::RegionIndex& index, Point p) { return index.contains(p) || index.distance(p) < 1e-4; }

// A straight band: a long capsule's rungs run square across it, as wide as
// it, inside it, from one round end to the other. Long bands sample more
// coarsely to keep the grid within its cell budget; a band too long even
// for that gives nothing.
TEST(OptimalRungs, SquareRungsAcrossBandsWithinTheCellBudget) {
  const struct {
    double length;
    bool found;
  } cases[] = {{40, true}, {150, true}, {300, true}, {400, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const model::Path path = capsule(c.length, 4);
    const auto band = ribbonBand(path, true);
    ASSERT_TRUE(band);
    const geometry::RegionIndex index(geometry::pathRings(path, 0.02));
    const auto rungs = optimalRungs(band->pair, index);
    ASSERT_EQ(rungs.has_value(), c.found);
    if (!rungs) continue;
    std::size_t square = 0, middle = 0;
    for (const Rung& r : *rungs) {
      EXPECT_TRUE(insideOrOn(index, r.c));
      if (r.c.x < 4 || r.c.x > c.length - 4) continue;
      ++middle;
      const double len = geometry::distance(r.a, r.b);
      if (std::abs(r.b.x - r.a.x) < 0.3 && std::abs(len - 4) < 0.1) ++square;
    }
    EXPECT_GT(middle, 0u);
    EXPECT_GT(square, middle * 9 / 10);
    EXPECT_LT(std::min(rungs->front().c.x, rungs->back().c.x), 1);
    EXPECT_GT(std::max(rungs->front().c.x, rungs->back().c.x), c.length - 1);
  }
}

// Rungs across a band 3 mm wide that narrows to 0.6 mm in the middle: the
// cover alternates sides where wide and is a triple centre line where
// narrow; underlay skips the narrow part; a closed column ends where it
// began. The cover's chords are recorded for the underlay.
TEST(ColumnStitcher, AlternatesSidesAndSewsNarrowStretchesAsCentreLines) {
  const auto halfWidth = [](double x) { return x > 8 && x < 12 ? 0.3 : 1.5; };
  std::vector<Point> top, bottom;
  for (int i = 0; i <= 200; ++i) {
    const double x = i * 0.1;
    top.push_back({x, halfWidth(x)});
    bottom.push_back({x, -halfWidth(x)});
  }
  std::vector<Point> ring = bottom;
  ring.insert(ring.end(), top.rbegin(), top.rend());
  const geometry::RegionIndex index(geometry::Rings{ring});
  std::vector<Rung> rungs;
  for (int i = 1; i < 200; ++i)
    rungs.push_back(rungBetween(bottom[static_cast<std::size_t>(i)], top[static_cast<std::size_t>(i)]));
  for (Rung& r : rungs) r.widthMm = geometry::distance(r.a, r.b);

  for (bool asGiven : {true, false}) {
    SCOPED_TRACE(asGiven ? "rungs as given" : "rungs re-derived");
    ColumnContext context{&index, 0.4, {}};
    const Line cover = columnStitcher(rungs, context, {.rungsAsGiven = asGiven});
    ASSERT_EQ(context.columns.size(), 1u);
    int sideChanges = 0, wideStitches = 0, narrowPoints = 0;
    for (std::size_t i = 1; i < cover.size(); ++i) {
      const Point a = cover[i - 1], b = cover[i];
      EXPECT_TRUE(insideOrOn(index, b));
      if (a.x < 7 || a.x > 13) {
        ++wideStitches;
        if ((a.y > 0) != (b.y > 0)) ++sideChanges;
      }
      if (b.x > 9 && b.x < 11) ++narrowPoints;
    }
    EXPECT_GT(sideChanges, wideStitches * 9 / 10);
    // Forward, back and forward: the narrow middle is passed three times.
    EXPECT_GE(narrowPoints, 3 * 2);
    const Line under = columnStitcher(rungs, context, {.underlay = true, .rungsAsGiven = asGiven});
    EXPECT_EQ(context.columns.size(), 1u);
    for (Point q : under) EXPECT_FALSE(q.x > 9 && q.x < 11);
  }
  ColumnContext context{&index, 0.4, {}};
  const Line closed = columnStitcher(rungs, context, {.closed = true, .rungsAsGiven = true});
  ASSERT_GE(closed.size(), 3u);
  EXPECT_EQ(closed.front().x, closed.back().x);
  EXPECT_EQ(closed.front().y, closed.back().y);
}

// Rungs given 0.16 mm apart across a straight band 3 mm wide: the cover
// needles lie the spacing apart along the band, at 0.24 mm as at 0.4 mm,
// not at the next rung beyond each spacing (0.32 mm for 0.24 mm).
TEST(ColumnStitcher, PicksRungsAtTheSpacingBetweenGivenRungs) {
  const std::vector<Point> ring = {{0, -1.5}, {20, -1.5}, {20, 1.5}, {0, 1.5}};
  const geometry::RegionIndex index(geometry::Rings{ring});
  std::vector<Rung> rungs;
  for (int i = 0; i <= 125; ++i) rungs.push_back(rungBetween({i * 0.16, -1.5}, {i * 0.16, 1.5}));
  for (double spacing : {0.24, 0.4}) {
    SCOPED_TRACE(spacing);
    ColumnContext context{&index, spacing, {}};
    const Line cover = columnStitcher(rungs, context, {.rungsAsGiven = true});
    ASSERT_GE(cover.size(), 3u);
    for (std::size_t i = 2; i + 1 < cover.size(); ++i) EXPECT_NEAR(cover[i].x - cover[i - 1].x, spacing, 0.02);
    EXPECT_NEAR(static_cast<double>(cover.size() - 1), 20 / spacing, 2);
  }
}

// Rails that start 6 mm apart along the band: stepped by equal fractions
// of the two rails the rungs lean across it all the way; with the cheapest
// rungs as hints they fan at the start and run square after it.
TEST(OptimalRungs, HintsSquareTheRungsOfARailColumn) {
  const RailPair rails{{{0, 0}, {20, 0}}, {{-6, 3}, {20, 3}}, {}};
  const auto square = withOptimalHints(rails, {{{0, 0}, {20, 0}, {20, 3}, {-6, 3}}});
  ASSERT_TRUE(square);
  EXPECT_FALSE(square->hints.empty());
  const auto leanOf = [](const RailPair& pair) {
    const Line run = railColumn(pair, {.spacing = 0.4}).run;
    double lean = 0;
    for (std::size_t i = 1; i < run.size(); ++i) {
      if (run[i].x > 6 && run[i].x < 18) lean = std::max(lean, std::abs(run[i].x - run[i - 1].x));
    }
    return lean;
  };
  EXPECT_GT(leanOf(rails), 2);
  EXPECT_LT(leanOf(*square), 0.5);
}

// The "8" of the bundled letters: its skeleton's loops meet at the waist.
// The chains are cut at that junction, the widest passes through it, and
// the column route sews the letter with stitches no longer than 6 mm,
// inside it. Shapes whose chords would still run long through a junction
// (a T drawn smooth, the peanut figure eight) are left to the stroke-wise
// styles.
TEST(ClosedOutlineColumns, BranchesMeetingAtAJunction) {
  const char kLetters[] =
#include "engine/stitch/satin/satin_letters.json.inc"
      ;
  const nlohmann::json letters = nlohmann::json::parse(kLetters);
  const auto eight = std::find_if(letters["letters"].begin(), letters["letters"].end(),
                                  [](const nlohmann::json& l) { return l["character"] == "8"; });
  ASSERT_NE(eight, letters["letters"].end());
  const auto path = model::pathFromJson((*eight)["path"]);
  ASSERT_TRUE(path);
  const auto sewn = closedOutlineColumns(*path, readSatinParams(model::modeDefaults("satin"), 8));
  ASSERT_TRUE(sewn);
  EXPECT_FALSE(sewn->cover.empty());
  const geometry::RegionIndex index(sewn->rings);
  for (const Line& run : sewn->cover) {
    for (std::size_t i = 0; i < run.size(); ++i) {
      EXPECT_TRUE(insideOrOn(index, run[i]));
      if (i > 0) EXPECT_LE(geometry::distance(run[i - 1], run[i]), 6);
    }
  }
  EXPECT_FALSE(closedOutlineColumns(smoothed(figureEight()), params("zigzag")));
  EXPECT_FALSE(closedOutlineColumns(smoothed(letterT()), params("zigzag")));
}

// Smooth closed outlines: a capsule by its cheapest rungs (a very long one
// by its rail column through the column stitcher), a ring by its
// closed skeleton loop. The cover stays inside, about one stitch per
// spacing of the longer edge; the underlay kinds stay inside the cover and
// grow from the walk to the walk with zigzags. A polygon that does not cut
// into strokes takes the same route; outlines with corners that do are
// left to the stroke-wise styles.
TEST(ClosedOutlineColumns, SmoothBandsAndRings) {
  const struct {
    const char* name;
    model::Path path;
    double edgeMm;  // the longer edge
  } cases[] = {
      {"capsule", smoothed(capsule(40, 5)), 40},
      {"polygon capsule", capsule(40, 5), 40},
      // Too long for the rung grid even sampled coarsely: its rail column.
      {"long capsule", smoothed(capsule(400, 5)), 400},
      {"ring", smoothed(letterO()), 2 * 3.14159265358979323846 * 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const geometry::RegionIndex index(geometry::pathRings(c.path, 0.05));
    std::size_t previous = 0;
    for (const char* kind : {"none", "centerWalk", "zigzag", "centerZigzag"}) {
      SCOPED_TRACE(kind);
      const auto sewn = closedOutlineColumns(c.path, params(kind));
      ASSERT_TRUE(sewn);
      std::size_t coverPoints = 0, underPoints = 0;
      for (const Line& run : sewn->cover) {
        coverPoints += run.size();
        for (Point q : run) EXPECT_TRUE(insideOrOn(index, q));
      }
      EXPECT_NEAR(static_cast<double>(coverPoints), c.edgeMm / 0.4, c.edgeMm / 0.4 * 0.3);
      for (const Line& run : sewn->underlay) {
        underPoints += run.size();
        for (Point q : run) EXPECT_GT(index.distance(q), 0.25);
      }
      EXPECT_EQ(underPoints == 0, std::string(kind) == "none");
      EXPECT_GE(underPoints, previous);
      previous = underPoints;
      const std::vector<Line> runs = generateSatin(c.path, params(kind), {}, {});
      for (const Line& run : runs) {
        for (Point q : run) EXPECT_TRUE(insideOrOn(index, q));
      }
    }
  }
  EXPECT_FALSE(closedOutlineColumns(letterT(), params("zigzag")));
}

// A plus of arms 3 mm wide reaching 20 mm from its centre, every edge
// toothed 1 mm deep at a 1 mm pitch, drawn smooth.
model::Path toothedPlus() {
  constexpr double kArm = 20, kHalf = 1.5, kTooth = 1, kPitch = 1;
  const std::vector<Point> corners = {{kHalf, -kHalf}, {kHalf, -kArm}, {-kHalf, -kArm}, {-kHalf, -kHalf},
                                      {-kArm, -kHalf}, {-kArm, kHalf}, {-kHalf, kHalf}, {-kHalf, kArm},
                                      {kHalf, kArm},   {kHalf, kHalf}, {kArm, kHalf},   {kArm, -kHalf}};
  std::vector<Point> outline;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Point a = corners[i], b = corners[(i + 1) % corners.size()];
    const double length = geometry::distance(a, b);
    const Point along = geometry::normalized(b - a), out{along.y, -along.x};
    const int teeth = static_cast<int>(length / kPitch);
    for (int k = 0; k < teeth; ++k) {
      outline.push_back(a + along * (length * k / teeth));
      // The arms' ends stay straight.
      if (length > 2 * kHalf + 0.1) outline.push_back(a + along * (length * (k + 0.5) / teeth) + out * kTooth);
    }
  }
  return smoothed({{polyline(outline, true)}});
}

// A ring between radii 7 and 10 mm, its outer edge toothed 1 mm deep at
// about a 1 mm pitch, drawn smooth.
model::Path toothedRing() {
  constexpr int kTeeth = 64;
  constexpr double kOuter = 10, kTooth = 1;
  const std::vector<Point> round = circle({0, 0}, kOuter, kTeeth);
  std::vector<Point> outer;
  for (int i = 0; i < kTeeth; ++i) {
    const Point a = round[static_cast<std::size_t>(i)], b = round[static_cast<std::size_t>((i + 1) % kTeeth)];
    const Point mid = (a + b) * 0.5;
    outer.push_back(a);
    outer.push_back(mid * ((kOuter + kTooth) / geometry::distance(mid, {0, 0})));
  }
  std::vector<Point> inner = circle({0, 0}, 7);
  std::reverse(inner.begin(), inner.end());
  return smoothed({{polyline(outer, true), polyline(inner, true)}});
}

// Toothed shapes have too many skeleton branches for chains: their columns
// come from the style's own builder (the centre lines of a plus, the ring
// pair of a ring) through the column stitcher. The cover stays inside, one
// stitch per spacing or so along the centre lines; the underlay is the
// column underlay of those columns, clear of the outline, and only when
// asked for.
TEST(ClosedOutlineColumns, ShapesWithoutChainsSewnByTheStyleBuilders) {
  const struct {
    const char* name;
    model::Path path;
    double centreMm;  // the length of the centre lines
  } cases[] = {
      {"plus", toothedPlus(), 80},
      {"ring", toothedRing(), 2 * 3.14159265358979323846 * 8.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const geometry::RegionIndex index(geometry::pathRings(c.path, 0.05));
    ASSERT_TRUE(skeletonChains(geometry::pathRings(c.path, 0.02)).empty());
    EXPECT_FALSE(closedOutlineColumns(c.path, params("zigzag")));
    for (const char* kind : {"none", "zigzag"}) {
      SCOPED_TRACE(kind);
      const SatinPieces pieces = satinPieces(c.path, params(kind), {});
      EXPECT_TRUE(pieces.closedOutline);
      std::size_t coverPoints = 0, underPoints = 0;
      for (const SatinPiece& piece : pieces.pieces) {
        coverPoints += piece.cover.size();
        for (Point q : piece.cover) EXPECT_TRUE(insideOrOn(index, q));
        for (const Line& run : piece.underlay) {
          underPoints += run.size();
          for (Point q : run) EXPECT_GT(index.distance(q), 0.25);
        }
      }
      EXPECT_GT(static_cast<double>(coverPoints), 0.8 * c.centreMm / 0.4);
      EXPECT_EQ(underPoints == 0, std::string(kind) == "none");
    }
  }
}

// The skeleton chains of a Y: the longest way through it is one chain; the
// third arm, which reaches well beyond that chain's width, is a chain too.
TEST(ClosedOutlineColumns, SkeletonChainsOfABranchingShape) {
  const model::Path y = {
      {polyline({{0, 0}, {3, 0}, {10, 10}, {17, 0}, {20, 0}, {11.5, 12}, {11.5, 25}, {8.5, 25}, {8.5, 12}}, true)}};
  const std::vector<Branch> chains = skeletonChains(geometry::pathRings(y, 0.02));
  ASSERT_GE(chains.size(), 2u);
  const double first = geometry::polylineLength(chains[0].points, false);
  for (const Branch& b : chains) EXPECT_LE(geometry::polylineLength(b.points, false), first + 1e-9);
  EXPECT_GT(first, 25);
}

}  // namespace
}  // namespace engine::stitch::satin
