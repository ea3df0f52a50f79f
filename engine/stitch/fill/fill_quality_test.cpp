// Fill quality as a property of the sewn result: needle points inside,
// no stitch over the maximum, nothing in holes, and the area and the band
// along the outline covered by stitches.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/geometry/affine.h"
#include "engine/geometry/buffer.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/region_index.h"
#include "engine/geometry/ring.h"
#include "engine/stitch/fill/fill.h"
#include "engine/stitch/fill/fill_shape.h"
#include "engine/stitch/fill/fill_test_shapes.h"

namespace engine::stitch::fill {
namespace {

using geometry::distance;
using geometry::Point;
namespace shapes = testing;

// Between rows 0.4 mm apart no point is more than 0.2 mm from a row, so 0.25 leaves 0.05 mm of
// slack; a skipped row leaves points 0.4 mm away and shows up as uncovered.
constexpr double kReachMm = 0.25;  // a point counts as covered this close to a stitch
// Samples no farther than this from the outline form the band, which is scored separately: a bare
// rim is a small share of a large area and would hardly lower the area score.
constexpr double kBandMm = 0.5;
// A 100 mm square takes about a million samples at this step, too many to compare each with every
// stitch; hence the index below.
constexpr double kSampleMm = 0.1;

// The stitches in 1 mm cells, for the distance from a point to the nearest one.
class StitchIndex {
 public:
  // Files each stitch under every cell its bounding box touches once grown by kReachMm, which lets
  // near look into a single cell. A stitch at x = 0.9 reaches to 1.15 and is filed in columns 0
  // and 1, so a point at x = 1.1 finds it. Without the growth, stitches just across a cell border
  // would be missed.
  explicit StitchIndex(const std::vector<Line>& runs) {
    for (const Line& run : runs) {
      for (std::size_t k = 1; k < run.size(); ++k) {
        const std::size_t id = segments_.size();
        segments_.push_back({run[k - 1], run[k]});
        const Point a = run[k - 1], b = run[k];
        for (long i = cell(std::min(a.x, b.x) - kReachMm); i <= cell(std::max(a.x, b.x) + kReachMm); ++i) {
          for (long j = cell(std::min(a.y, b.y) - kReachMm); j <= cell(std::max(a.y, b.y) + kReachMm); ++j) {
            cells_[{i, j}].push_back(id);
          }
        }
      }
    }
  }

  // The cell holds candidates only: a slanted stitch is also filed in corners of its box that it
  // never comes near, so the exact distance decides. A cell without an entry has no stitch within
  // reach.
  bool near(Point p) const {
    const auto it = cells_.find({cell(p.x), cell(p.y)});
    if (it == cells_.end()) return false;
    for (std::size_t id : it->second) {
      if (geometry::distanceToSegment(p, segments_[id].first, segments_[id].second) <= kReachMm) return true;
    }
    return false;
  }

 private:
  // floor rather than a plain cast, which rounds toward zero and would merge the cells on both
  // sides of 0: -0.5 belongs to cell -1.
  static long cell(double v) { return static_cast<long>(std::floor(v)); }
  // A stitch's position in this vector is the id kept in cells_, so entries must not be removed or
  // reordered.
  std::vector<std::pair<Point, Point>> segments_;
  // An ordered map, as the standard library has no hash for a pair.
  std::map<std::pair<long, long>, std::vector<std::size_t>> cells_;
};

// Both shares lie in [0, 1]. Band samples are counted in the area as well, so a gap at the outline
// lowers both.
struct Coverage {
  double area = 0;  // shares of sample points near a stitch
  double band = 0;
};

// Lays a square grid over the bounding box of all rings, keeps the samples inside the shape and
// counts those near a stitch. Samples in holes fail contains and do not count, so leaving a hole
// bare costs nothing.
Coverage coverageOf(const std::vector<Line>& runs, const geometry::Rings& rings) {
  const StitchIndex stitches(runs);
  const geometry::RegionIndex shape(rings);
  geometry::Bounds box;
  for (const auto& r : rings) box.add(geometry::pointsBounds(r));
  long inArea = 0, coveredArea = 0, inBand = 0, coveredBand = 0;
  // Starting half a step in puts samples at 0.05, 0.15 and so on, in the middle of their grid
  // squares rather than on the edge of the box, where inside and outside are hard to tell apart.
  for (double y = box.minY + kSampleMm / 2; y < box.maxY; y += kSampleMm) {
    for (double x = box.minX + kSampleMm / 2; x < box.maxX; x += kSampleMm) {
      const Point p{x, y};
      if (!shape.contains(p)) continue;
      const bool covered = stitches.near(p);
      ++inArea;
      coveredArea += covered;
      if (shape.distance(p) <= kBandMm) {
        ++inBand;
        coveredBand += covered;
      }
    }
  }
  // The divisor of at least 1 makes a shape without samples score 0 instead of NaN, and a score of
  // 0 fails the coverage limits.
  return {static_cast<double>(coveredArea) / std::max(1L, inArea),
          static_cast<double>(coveredBand) / std::max(1L, inBand)};
}

// The holes have radius 6 and centres 22 mm from the middle, so they span 16 to 28 mm of the 40 mm
// radius. Neighbouring centres are about 25.9 mm apart, so the holes touch neither each other nor
// the outline.
model::Path discWithHoles() {
  model::Path path{{shapes::polygon(geometry::circleRing({40, 40}, 40, 240))}};
  for (int k = 0; k < 5; ++k) {
    const double a = 2 * geometry::kPi * k / 5;
    path.subpaths.push_back(
        shapes::polygon(geometry::circleRing({40 + 22 * num::cos(a), 40 + 22 * num::sin(a)}, 6, 72)));
  }
  return path;
}

// A bold R, 28 x 40 mm: a stem, a round bowl with its counter and a leg.
model::Path boldR() {
  std::vector<Point> outer{{0, 0}, {18, 0}};
  // The arc runs around (18, 11) from (18, 0) to (18, 22). Its two ends are listed as literal
  // points, so k skips 0 and 24 to avoid doubled vertices; the counter below does the same with 0
  // and 12.
  for (int k = 1; k < 24; ++k) {
    const double a = -geometry::kPi / 2 + geometry::kPi * k / 24;
    outer.push_back({18 + 11 * num::cos(a), 11 + 11 * num::sin(a)});
  }
  outer.insert(outer.end(), {{18, 22}, {28, 40}, {19, 40}, {10, 22}, {8, 22}, {8, 40}, {0, 40}});
  // The counter's straight edges lie between rows, as a drawn letter's would.
  std::vector<Point> counter{{8, 7.1}, {18, 7.1}};
  for (int k = 1; k < 12; ++k) {
    const double a = -geometry::kPi / 2 + geometry::kPi * k / 12;
    counter.push_back({18 + 4 * num::cos(a), 11.1 + 4 * num::sin(a)});
  }
  counter.insert(counter.end(), {{18, 15.1}, {8, 15.1}});
  return {{shapes::polygon(outer), shapes::polygon(counter)}};
}

// A star of 5,000 vertices whose 2,500 spikes are narrower than the rows.
model::Path narrowStar() {
  // Odd and even vertices alternate between radius 60 and 90. Neighbouring tips are 2 * pi * 90 /
  // 2500, about 0.23 mm, apart, which is less than the 0.4 mm row spacing of the test that uses
  // this star.
  std::vector<Point> ring;
  for (int i = 0; i < 5000; ++i) {
    const double t = 2 * geometry::kPi * i / 5000;
    const double r = i % 2 == 0 ? 90 : 60;
    ring.push_back({100 + r * num::cos(t), 100 + r * num::sin(t)});
  }
  return {{shapes::polygon(ring)}};
}

// The ASSERT macros return from this function alone, which is why it has to be void; the calling
// test goes on to its coverage checks after a failure here.
void expectSound(const std::vector<Line>& runs, const geometry::Rings& rings, double maxStitch) {
  const geometry::RegionIndex shape(rings);
  for (const Line& run : runs) {
    for (std::size_t k = 0; k < run.size(); ++k) {
      // The 0.1 mm allowance equals the tolerance at which prepareFillShape flattens curves.
      ASSERT_TRUE(shape.contains(run[k]) || shape.distance(run[k]) <= 0.1) << run[k].x << "," << run[k].y;
      // Only stitches within a run are measured; the way from one run to the next has no limit
      // here. The 1e-9 absorbs rounding in stitches of exactly the maximum length.
      if (k > 0) ASSERT_LE(distance(run[k - 1], run[k]), maxStitch + 1e-9);
      // Nothing sewn across a hole: every stitch stays inside along its length.
      for (int s = 1; k > 0 && s < 6; ++s) {
        // Five points at sixths of the stitch: a 3 mm stitch is probed every 0.5 mm. The k > 0 in
        // the loop condition skips the first needle point, which has no stitch before it.
        const Point q = geometry::lerp(run[k - 1], run[k], s / 6.0);
        ASSERT_TRUE(shape.contains(q) || shape.distance(q) <= 0.1) << q.x << "," << q.y;
      }
    }
  }
}

// Each shape is sewn at 0 degrees, where straight edges can run along the rows, and at 45 degrees,
// where those same edges cut across them.
TEST(FillQuality, RowsCoverTheAreaAndReachTheOutline) {
  const std::vector<std::pair<const char*, model::Path>> cases = {
      {"square", shapes::square(100)}, {"disc with holes", discWithHoles()}, {"bold R", boldR()}};
  for (const double angle : {0.0, 45.0}) {
    for (const auto& [name, path] : cases) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(angle));
      const FillParams p = readFillParams({{"angleDeg", angle}, {"spacingMm", 0.4}, {"maxStitchLenMm", 3}});
      const auto runs = generateFill(path, p);
      ASSERT_TRUE(runs);
      const auto rings = prepareFillShape(path).rings;
      expectSound(*runs, rings, 3);
      const Coverage c = coverageOf(*runs, rings);
      EXPECT_GE(c.area, 0.995);
      EXPECT_GE(c.band, 0.99);
    }
  }
}

TEST(FillQuality, WavesStayInsideAndCoverTheAreaToTheOutline) {
  const std::vector<std::pair<const char*, model::Path>> cases = {
      {"square", shapes::square(60)}, {"disc with holes", discWithHoles()}, {"bold R", boldR()}};
  // Meander rows swing out of step with each other (up to twice the
  // amplitude apart), so some points between them lie beyond the straight
  // rows' reach; zig-zags meet the outline at their crests only.
  const std::vector<std::tuple<const char*, double, double, double>> patterns = {{"meander", 4, 0.93, 0.93},
                                                                                 {"chevron", 3, 0.995, 0.985}};
  // The tuple holds the pattern, the longest stitch allowed and the lowest area and band shares.
  // maxStitchLenMm is 3 for both patterns, yet the meander may take stitches of 4 mm.
  for (const auto& [pattern, stitch, area, band] : patterns) {
    for (const auto& [name, path] : cases) {
      SCOPED_TRACE(std::string(name) + " " + pattern);
      const FillParams p =
          readFillParams({{"pattern", pattern}, {"angleDeg", 30}, {"spacingMm", 0.4}, {"maxStitchLenMm", 3}});
      const auto runs = generateFill(path, p);
      ASSERT_TRUE(runs);
      const auto rings = prepareFillShape(path).rings;
      expectSound(*runs, rings, stitch * 1.001);
      const Coverage c = coverageOf(*runs, rings);
      EXPECT_GE(c.area, area);
      EXPECT_GE(c.band, band);
    }
  }
}

TEST(FillQuality, BentRowsStayInsideAndCoverTheArea) {
  const auto pointJson = [](Point q) { return nlohmann::json{{"x", q.x}, {"y", q.y}}; };
  const auto lineJson = [&](Point a, Point b) {
    return nlohmann::json{{"start", pointJson(a)}, {"end", pointJson(b)}};
  };
  // The fan's lines cross at (40, 40), the middle of the disc; the turning lines go from level to
  // a slant of about 20.6 degrees (30 in 80). The two guide cases share one curve and differ only
  // in guideMode. Brace lists of objects become JSON arrays, since nlohmann builds an object only
  // from pairs that start with a string.
  const std::vector<std::pair<const char*, nlohmann::json>> kinds = {
      {"fan", {{"fillAngleLines", {lineJson({10, 10}, {70, 70}), lineJson({10, 70}, {70, 10})}}}},
      {"turning lines", {{"fillAngleLines", {lineJson({0, 0}, {80, 0}), lineJson({0, 80}, {80, 50})}}}},
      {"guide along", {{"guideCurve", {pointJson({0, 40}), pointJson({40, 20}), pointJson({80, 40})}}}},
      {"guide across",
       {{"guideCurve", {pointJson({0, 40}), pointJson({40, 20}), pointJson({80, 40})}}, {"guideMode", "across"}}},
  };
  const model::Path disc = discWithHoles();
  const auto rings = prepareFillShape(disc).rings;
  for (const auto& [name, extra] : kinds) {
    SCOPED_TRACE(name);
    nlohmann::json params = {{"spacingMm", 0.4}, {"maxStitchLenMm", 3}, {"fanDensity", "normal"}};
    // update adds the keys of the kind to the common ones and would replace a key present in both.
    params.update(extra);
    const auto runs = generateFill(disc, readFillParams(params));
    ASSERT_TRUE(runs);
    expectSound(*runs, rings, 3);
    const Coverage c = coverageOf(*runs, rings);
    EXPECT_GE(c.area, 0.97);
    EXPECT_GE(c.band, 0.95);
  }
}

// Sews both parts of one gradient separately, checks that each keeps to its side of the band, and
// then measures the coverage of the two together, since either part alone leaves much of the disc
// bare.
TEST(FillQuality, GradientPartsTogetherCoverTheShapeEachOnItsSide) {
  const auto pointJson = [](Point q) { return nlohmann::json{{"x", q.x}, {"y", q.y}}; };
  const std::vector<std::pair<const char*, nlohmann::json>> kinds = {
      {"straight rows", {{"angleDeg", 0}}},
      {"meander", {{"angleDeg", 0}, {"pattern", "meander"}}},
      {"guide along", {{"guideCurve", {pointJson({0, 40}), pointJson({80, 41})}}}},
  };
  const model::Path disc = discWithHoles();
  const auto rings = prepareFillShape(disc).rings;
  for (const auto& [name, extra] : kinds) {
    SCOPED_TRACE(name);
    std::vector<Line> both;
    for (const int part : {1, 2}) {
      nlohmann::json params = {{"spacingMm", 0.4},
                               {"maxStitchLenMm", 3},
                               {"underlay", "centerWalk"},
                               {"gradient", {{"colorId", "b"}, {"position", 0.5}, {"width", 0.3}, {"part", part}}}};
      params.update(extra);
      std::vector<Line> cover;
      FillContext ctx;
      // The side and coverage checks use the captured cover rather than the returned runs: part
      // 1's underlay spans the whole shape, so it would break the limit on x and could hide gaps
      // in the cover.
      ctx.captureCover = [&](const std::vector<Line>& runs) { cover = runs; };
      const auto runs = generateFill(disc, readFillParams(params), ctx);
      ASSERT_TRUE(runs);
      // An empty cover would pass the side check below without a single comparison.
      ASSERT_FALSE(cover.empty());
      // The std::string makes this a comparison of text; two plain char pointers would be compared
      // by address.
      expectSound(*runs, rings, name == std::string("meander") ? 4.001 : 3);
      // The disc spans x 0 to 80; the band 28 to 52, widened by the overlap;
      // part 1's underlay covers the whole shape.
      for (const Line& run : cover) {
        // The extent is 80 mm, so position 0.5 puts the centre at 40 and width 0.3 makes the band
        // 24 mm wide: 28 to 52. With the default overlap of 1.7, part 1 may reach x = 53.7 and
        // part 2 may start at 26.3.
        for (const Point q : run) EXPECT_TRUE(part == 1 ? q.x <= 52 + 1.7 : q.x >= 28 - 1.7) << q.x << "," << q.y;
      }
      both.insert(both.end(), cover.begin(), cover.end());
    }
    const Coverage c = coverageOf(both, rings);
    EXPECT_GE(c.area, name == std::string("meander") ? 0.93 : 0.99);
    EXPECT_GE(c.band, name == std::string("meander") ? 0.92 : 0.98);
  }
}

// A gradient meander whose waves swing wider than 0.5 mm (spacing 2 mm) lays
// its rows over the outline grown by the swing, as the plain meander does:
// the crests clipped at the top and bottom edges run along them.
TEST(FillQuality, WideGradientMeanderWavesReachTheEdgesAlongTheRows) {
  // Counted over both parts together, so neither has to reach the limit alone.
  std::size_t onEdges = 0;
  for (const int part : {1, 2}) {
    const nlohmann::json params = {{"angleDeg", 0},
                                   {"pattern", "meander"},
                                   {"spacingMm", 2},
                                   {"underlay", "none"},
                                   {"gradient", {{"colorId", "b"}, {"position", 0.5}, {"width", 0.3}, {"part", part}}}};
    const auto runs = generateFill(shapes::square(20), readFillParams(params), {});
    ASSERT_TRUE(runs);
    for (const Line& run : *runs) {
      // Counts needle points within 0.01 mm of the top or bottom edge. Leaving out 1 mm at each
      // side keeps points on the vertical edges and in the corners from being taken for crests.
      for (Point q : run) onEdges += q.x > 1 && q.x < 19 && (q.y < 0.01 || q.y > 19.99) ? 1 : 0;
    }
  }
  EXPECT_GT(onEdges, 10u);
}

// Coverage is not measured: a spike that lies along the rows can fall between two of them and stay
// bare. What must hold is that no stitch leaves the star or grows too long when rows break up into
// many short pieces.
TEST(FillQuality, SpikesNarrowerThanTheRowsStayInsideAndWithinTheStitchLength) {
  const model::Path star = narrowStar();
  const FillParams p = readFillParams({{"angleDeg", 0}, {"spacingMm", 0.4}, {"maxStitchLenMm", 3}});
  const auto runs = generateFill(star, p);
  ASSERT_TRUE(runs);
  expectSound(*runs, prepareFillShape(star).rings, 3);
}

}  // namespace
}  // namespace engine::stitch::fill
