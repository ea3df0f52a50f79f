#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/geometry/flatten.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/region_index.h"
#include "engine/geometry/segment_crossing.h"
#include "engine/stitch/satin/centre_column.h"
#include "engine/stitch/satin/contour_satin.h"
#include "engine/stitch/satin/generate_satin.h"
#include "engine/stitch/satin/rail_column.h"
#include "engine/stitch/satin/arc_line.h"
#include "engine/stitch/satin/ribbon_band.h"
#include "engine/stitch/satin/ring_column.h"
#include "engine/stitch/satin/rungs_to_stitches.h"
#include "engine/stitch/satin/satin_caps.h"
#include "engine/stitch/satin/satin_free_ends.h"
#include "engine/stitch/satin/satin_style.h"
#include "engine/stitch/satin/satin_test_shapes.h"
#include "engine/stitch/satin/tilted_satin.h"

namespace engine::stitch::satin {
namespace {

using namespace testing;
using geometry::Line;

SatinParams params(double width, double spacing, const std::string& underlay = "none", nlohmann::json extra = {}) {
  nlohmann::json j = {{"mode", "satin"}, {"widthMm", width}, {"spacingMm", spacing}, {"underlay", underlay}};
  if (extra.is_object()) j.update(extra);
  return readSatinParams(j, 8);
}

double longestStitch(const std::vector<Line>& runs) {
  double longest = 0;
  for (const Line& r : runs) {
    for (std::size_t i = 1; i < r.size(); ++i) longest = std::max(longest, geometry::distance(r[i - 1], r[i]));
  }
  return longest;
}

double distanceToLine(Point p, const Line& line) {
  double best = INFINITY;
  for (std::size_t i = 0; i + 1 < line.size(); ++i)
    best = std::min(best, geometry::distanceToSegment(p, line[i], line[i + 1]));
  return best;
}

// +1 / -1: the side of p relative to the line's nearest segment.
int sideOf(Point p, const Line& line) {
  double best = INFINITY;
  int side = 0;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const double d = geometry::distanceToSegment(p, line[i], line[i + 1]);
    if (d < best) {
      best = d;
      side = geometry::cross(line[i + 1] - line[i], p - line[i]) >= 0 ? 1 : -1;
    }
  }
  return side;
}

struct LineCase {
  const char* name;
  Line line;
};

std::vector<LineCase> contourCorpus() {
  return {
      {"straight", {{0, 0}, {40, 0}}},
      {"curved", arc(15, 2.5)},
      {"L", {{0, 0}, {20, 0}, {20, 20}}},
      {"U", {{0, 20}, {0, 0}, {15, 0}, {15, 20}}},
  };
}

// Needles alternate sides, about length / spacing zig-zags, all within the
// (mitred) half-width, and stitches split to the largest satin stitch.
TEST(ContourSatin, PropertiesOverShapes) {
  for (const LineCase& c : contourCorpus()) {
    SCOPED_TRACE(c.name);
    const double length = geometry::polylineLength(c.line, false);
    const Line run = contourSatin(c.line, false, {.width = 3, .spacing = 0.4, .maxStitch = 8});
    ASSERT_GE(run.size(), 10u);
    int flips = 0;
    for (std::size_t i = 1; i < run.size(); ++i) flips += sideOf(run[i], c.line) != sideOf(run[i - 1], c.line) ? 1 : 0;
    EXPECT_GE(flips, static_cast<int>(run.size()) - 3);
    EXPECT_GE(static_cast<double>(run.size()), 0.95 * length / 0.4);
    EXPECT_LE(static_cast<double>(run.size()), 1.6 * length / 0.4);
    for (Point p : run) EXPECT_LE(distanceToLine(p, c.line), 1.5 / std::cos(3.14159265358979 / 4) + 1e-6);

    const Line wide = contourSatin(c.line, false, {.width = 10, .spacing = 0.4, .maxStitch = 8});
    EXPECT_LE(longestStitch({wide}), 8 + 1e-9);
  }
}

// On a tight curve the spacing holds at the outer edge, so the inner edge
// gets denser rather than the outer one sparser.
TEST(ContourSatin, SpacingKeptAtTheOuterEdgeOfCurves) {
  const Line curve = arc(4, 3.14159265358979);
  const Line run = contourSatin(curve, false, {.width = 4, .spacing = 0.4});
  double outer = 0;
  int count = 0;
  for (std::size_t i = 2; i < run.size(); ++i) {
    if (geometry::length(run[i]) < 5) continue;  // outer side only (radius 6)
    if (geometry::length(run[i - 2]) < 5) continue;
    outer += geometry::distance(run[i], run[i - 2]);
    ++count;
  }
  ASSERT_GT(count, 10);
  EXPECT_LT(outer / count, 2 * 0.4 * 1.15);
}

TEST(ContourSatin, LCornerTurnsRungsAndWidensThem) {
  const Line l = {{0, 0}, {20, 0}, {20, 20}};
  const Line run = contourSatin(l, false, {.width = 3, .spacing = 0.4, .maxStitch = 8});
  double widest = 0, mostTurned = 0;
  for (std::size_t i = 1; i < run.size(); ++i) {
    widest = std::max(widest, distanceToLine(run[i], l));
    const Point d = run[i] - run[i - 1];
    if (geometry::distance(geometry::lerp(run[i], run[i - 1], 0.5), {20, 0}) > 3) continue;
    // The rung's angle from the nearest leg's normal.
    const double fromVertical = std::atan2(std::abs(d.x), std::abs(d.y));
    const double fromHorizontal = std::atan2(std::abs(d.y), std::abs(d.x));
    mostTurned = std::max(mostTurned, std::min(fromVertical, fromHorizontal));
  }
  EXPECT_NEAR(mostTurned * 180 / 3.14159265358979, 45, 5);
  EXPECT_GT(widest, 1.5 * 1.3);
  EXPECT_LE(widest, 1.5 / std::cos(3.14159265358979 / 4) + 1e-6);
}

TEST(SatinCaps, AutoCapsOnlyFreeEndsAndNarrowSatinsHaveNone) {
  const Line line = {{0, 0}, {20, 0}};
  const FreeEndTest touchingAtEnd = [](Point p, double) { return p.x < 10; };
  const SatinCapEnds autoCaps = satinCaps("auto", line, false, 3, touchingAtEnd, 3);
  EXPECT_TRUE(autoCaps.start);
  EXPECT_FALSE(autoCaps.end);
  EXPECT_FALSE(satinCaps("both", line, true, 3, {}, 3).start);  // closed lines have none
  EXPECT_FALSE(satinCaps("none", line, false, 3, {}, 3).end);

  const Line capped = contourSatin(line, false, {.width = 3, .spacing = 0.4, .caps = {true, true}});
  const Line plain = contourSatin(line, false, {.width = 3, .spacing = 0.4});
  EXPECT_GT(capped.size(), plain.size());
  EXPECT_LT(capped.front().x, -1);  // the cap reaches beyond the start
  const Line narrow = contourSatin(line, false, {.width = 0.5, .spacing = 0.4, .caps = {true, true}});
  const Line narrowPlain = contourSatin(line, false, {.width = 0.5, .spacing = 0.4});
  EXPECT_EQ(narrow, narrowPlain);
}

// A satin end 0.5 mm from another object's line is not free; 3 mm away
// with width 1 it is.
TEST(SatinFreeEnds, NeighbourLinesDecideAndSignTheKey) {
  const auto object = [](const char* id, const char* mode, const model::Path& path) {
    model::DesignObject o;
    o.id = id;
    o.mode = mode;
    o.path = path;
    o.params = {{"mode", mode}, {"cap", "auto"}};
    return o;
  };
  std::vector<model::DesignObject> objects = {object("s", "satin", openLine({{0, 0}, {20, 0}})),
                                              object("r", "running", openLine({{20.5, -5}, {20.5, 5}}))};
  const SatinFreeEnds ends = satinFreeEnds(objects);
  EXPECT_FALSE(ends.isFreeEnd({20, 0}, 1, "s"));
  EXPECT_TRUE(ends.isFreeEnd({17.5, -3}, 0.5, "s"));
  EXPECT_TRUE(ends.isFreeEnd({20.5, 5}, 0.5, "r"));  // its own line does not count
  EXPECT_NE(ends.signature(), "-");
  objects[1].path = openLine({{23.5, -5}, {23.5, 5}});
  const SatinFreeEnds moved = satinFreeEnds(objects);
  EXPECT_TRUE(moved.isFreeEnd({20, 0}, 1, "s"));
  EXPECT_NE(moved.signature(), ends.signature());
  objects[0].params["cap"] = "none";
  EXPECT_EQ(satinFreeEnds(objects).signature(), "-");
}

TEST(TiltedSatin, TiltIsClampedTo75Degrees) {
  const Line line = {{0, 0}, {30, 0}};
  EXPECT_EQ(tiltedSatin(line, false, 3, 0.4, 100), tiltedSatin(line, false, 3, 0.4, 75));
  // The stitches lean: their ends lie about width x tan 30 apart along the line.
  const Line run = tiltedSatin(line, false, 3, 0.4, 30);
  double lean = 0;
  for (std::size_t i = 1; i < run.size(); ++i) lean = std::max(lean, std::abs(run[i].x - run[i - 1].x));
  EXPECT_NEAR(lean, 3 * std::tan(3.14159265358979 / 6), 0.3);
  const Line straight = tiltedSatin(line, false, 3, 0.4, 0.001);
  for (std::size_t i = 1; i < straight.size(); ++i) EXPECT_LT(std::abs(straight[i].x - straight[i - 1].x), 0.5);
}

TEST(GenerateSatin, FoamBarsAtBothEnds) {
  SatinParams p = params(4, 0.4, "none", {{"foam", true}});
  const std::vector<Line> runs = generateSatin(openLine({{0, 0}, {20, 0}}), p, {}, {});
  ASSERT_EQ(runs.size(), 1u);
  const Line& r = runs[0];
  ASSERT_GE(r.size(), 8u);
  EXPECT_EQ(r[0], (Point{0, -2}));
  EXPECT_EQ(r[1], (Point{0, 2}));
  EXPECT_EQ(r[2], (Point{0, -2}));
  EXPECT_EQ(r[r.size() - 3], (Point{20, -2}));
  EXPECT_EQ(r[r.size() - 2], (Point{20, 2}));
  EXPECT_EQ(r.back(), (Point{20, -2}));
}

// Each underlay kind adds its runs, inside the cover, sewn before it and
// ending where the next run begins.
TEST(GenerateSatin, UnderlayKinds) {
  struct Case {
    const char* underlay;
    std::size_t runs;
  };
  const Case cases[] = {{"none", 0}, {"centerWalk", 1}, {"zigzag", 1}, {"centerZigzag", 2}};
  const Line line = arc(20, 1.5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.underlay);
    const SatinPieces s = satinPieces(openLine(line), params(3, 0.4, c.underlay), {});
    ASSERT_EQ(s.pieces.size(), 1u);
    EXPECT_EQ(s.pieces[0].underlay.size(), c.runs);
    for (const Line& u : s.pieces[0].underlay) {
      for (Point p : u) EXPECT_LE(distanceToLine(p, line), 1.5 - 0.35);
    }
    const std::vector<Line> joined = generateSatin(openLine(line), params(3, 0.4, c.underlay), {}, {});
    ASSERT_EQ(joined.size(), 1u);  // merged inside the satin
    EXPECT_LT(geometry::distance(joined[0].back(), s.pieces[0].cover.back()), 1e-9);
  }
}

// Contour satins without underlay: covers whose ends lie within 4 mm are
// joined by travel inside the satin's band, farther ones stay apart, and
// no stitch runs beyond a line's square end over bare fabric. (The long
// last stroke keeps the first two from reading as a pair of rails.)
TEST(GenerateSatin, ContourCoversJoinedByShortTravel) {
  const model::Path strokes{{polyline({{0, 0}, {12, 0}}, false), polyline({{11, 0}, {11, 12}}, false),
                             polyline({{20, 12}, {80, 12}}, false)}};
  const std::vector<Line> runs = generateSatin(strokes, params(3, 0.4, "none", {{"style", "contour"}}), {}, {});
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_GT(runs[0].back().y, 11);
  EXPECT_GT(runs[1].front().x, 19.9);
  for (const Line& run : runs) {
    for (std::size_t i = 1; i < run.size(); ++i) {
      for (int k = 0; k <= 10; ++k) {
        const Point q = geometry::lerp(run[i - 1], run[i], k / 10.0);
        EXPECT_FALSE(q.x > 12.55 && q.x < 19.95) << q.x << ", " << q.y;
      }
    }
  }
}

// A profiled satin narrows to 0.3 mm at the lines' ends: underlay runs
// ending there are not merged across the bare gap between the lines, which
// lies within half the largest width of them.
TEST(GenerateSatin, ProfiledSatinsMergeOnlyInsideTheirOutline) {
  const model::Path lines{{polyline({{0, 0}, {20, 0}}, false), polyline({{0, 1.2}, {20, 1.2}}, false)}};
  const nlohmann::json profile = {{{"position", 0}, {"widthMm", 3}}, {{"position", 1}, {"widthMm", 0.3}}};
  const std::vector<Line> runs = generateSatin(lines, params(3, 0.4, "zigzag", {{"widthProfile", profile}}), {}, {});
  ASSERT_FALSE(runs.empty());
  for (const Line& run : runs) {
    for (std::size_t i = 1; i < run.size(); ++i) {
      for (int k = 0; k <= 10; ++k) {
        const Point q = geometry::lerp(run[i - 1], run[i], k / 10.0);
        EXPECT_FALSE(q.x > 16 && q.y > 0.5 && q.y < 0.7) << q.x << ", " << q.y;
      }
    }
  }
}

// A single cover turns round when the needle waits at its far end.
TEST(GenerateSatin, CoverReversedTowardsTheNeedle) {
  const std::vector<Line> runs =
      generateSatin(openLine({{0, 0}, {30, 0}}), params(3, 0.4), {}, {.startNear = Point{31, 0}});
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_GT(runs[0].front().x, 29);
}

TEST(RailColumn, TwoRailsAndARungHint) {
  model::Path rails = {{polyline({{0, 0}, {30, 0}}, false), polyline({{0, 3}, {30, 3}}, false)}};
  auto pair = openRails(rails);
  ASSERT_TRUE(pair);
  const RailColumn col = railColumn(*pair, {.spacing = 0.4});
  ASSERT_GT(col.run.size(), 60u);
  for (std::size_t i = 10; i + 10 < col.run.size(); ++i) {
    EXPECT_TRUE(col.run[i].y == 0 || col.run[i].y == 3) << i;
    EXPECT_NE(col.run[i].y, col.run[i - 1].y) << i;
  }
  EXPECT_NEAR(col.maxWidthMm, 3, 1e-9);
  // A third short line from (10, 0) to (20, 3) twists the rungs to follow it.
  rails.subpaths.push_back(polyline({{10, -0.2}, {20, 3.2}}, false));
  pair = openRails(rails);
  ASSERT_TRUE(pair);
  ASSERT_EQ(pair->hints.size(), 1u);
  const RailColumn twisted = railColumn(*pair, {.spacing = 0.4, .buildRungs = false});
  bool found = false;
  for (std::size_t i = 1; i < twisted.run.size(); ++i) {
    const Point a = twisted.run[i - 1], b = twisted.run[i];
    if (std::abs(std::min(a.x, b.x) - 10) < 0.3 && a.y != b.y)
      found = found || std::abs(std::abs(b.x - a.x) - 10) < 0.5;
  }
  EXPECT_TRUE(found);
  EXPECT_FALSE(openRails({{polyline({{0, 0}, {30, 0}}, false), polyline({{0, 13}, {30, 13}}, false)}}));
}

// A column narrowing below 1 mm in the middle walks its centre there,
// forward, back and forward again, and zigzags again after it.
TEST(RailColumn, NarrowingBecomesATripleCentreWalk) {
  const model::Path rails = {
      {polyline({{0, 0}, {10, 1.2}, {20, 0}}, false), polyline({{0, 3}, {10, 1.8}, {20, 3}}, false)}};
  auto pair = openRails(rails);
  ASSERT_TRUE(pair);
  const Line run = railColumn(*pair, {.spacing = 0.3}).run;
  std::size_t backSteps = 0, wideBefore = 0, wideAfter = 0;
  for (std::size_t i = 2; i < run.size(); ++i) {
    if (run[i] == run[i - 2] && std::abs(run[i].x - 10) < 3) ++backSteps;
    if (std::abs(run[i].y - run[i - 1].y) > 2) (run[i].x < 10 ? wideBefore : wideAfter)++;
  }
  EXPECT_GT(backSteps, 2u);
  EXPECT_GT(wideBefore, 5u);
  EXPECT_GT(wideAfter, 5u);
}

TEST(RingColumn, OneHoleIsARingPairTwoAreNot) {
  const model::Path o = letterO();
  const std::vector<RingPair> pairs = ringPairs(o);
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(resolveSatinStyle(o, "auto"), "rails");
  const RingColumn col = ringColumn(pairs[0], 0.4, {});
  EXPECT_NEAR(col.maxWidthMm, 3, 0.1);
  EXPECT_EQ(col.run.front(), col.run.back());
  const model::Path twoHoles = {{rect(0, 0, 30, 12), rect(2, 2, 10, 8), rect(16, 2, 10, 8)}};
  EXPECT_TRUE(ringPairs(twoHoles).empty());
}

// Rungs whose a ends crowd 0.1 mm apart along a straight edge: a needle
// within 0.25 mm of the previous needle on its side moves inwards, so on a
// column 4 mm wide every other one stays on the edge (the previous needle,
// not the edge point before it, decides); on one 1.2 mm wide, where the
// needles may move only 0.1 mm, no needle comes nearer than 0.5 mm to its
// rung's centre.
TEST(RungsToStitches, StaggerAgainstThePreviousNeedleAndKeepTheWidth) {
  for (const auto [width, edgeNeedles] : {std::pair{4.0, 10}, std::pair{1.2, 1}}) {
    SCOPED_TRACE(width);
    std::vector<Rung> rungs;
    for (int k = 0; k < 40; ++k) rungs.push_back(rungBetween({k * 0.05, 0}, {k * 0.05, width}));
    const Line run = rungsToStitches(rungs, {.stagger = true, .staggerKeepHalfMm = 0.5});
    ASSERT_EQ(run.size(), rungs.size());
    std::size_t onEdge = 0;
    for (std::size_t k = 0; k < run.size(); ++k) {
      const double fromCentre = std::abs(run[k].y - width / 2);
      EXPECT_GE(fromCentre, 0.5 - 1e-9) << k;
      if (k % 2 == 0 && run[k].y == 0) ++onEdge;
    }
    EXPECT_NEAR(static_cast<double>(onEdge), edgeNeedles, 1);
  }
}

// Closed columns round a ring 3 mm wide (radii 7 and 10): at spacings that
// would give an odd number of needles too, every stitch runs from one edge
// to the other, the closing one at the seam as well.
TEST(ClosedColumns, ChangeSidesAtTheSeam) {
  const model::Path o = letterO();
  const std::vector<RingPair> pairs = ringPairs(o);
  ASSERT_EQ(pairs.size(), 1u);
  const geometry::RegionIndex index(geometry::pathRings(o, 0.05));
  Branch middle;
  middle.points = circle({10, 10}, 8.5);
  middle.widths.assign(middle.points.size(), 3);
  middle.closed = true;
  const auto outside = [](Point q) { return geometry::distance(q, {10, 10}) > 8.5; };
  for (double spacing : {0.4, 0.41, 0.42, 0.43}) {
    SCOPED_TRACE(spacing);
    const std::pair<const char*, Line> runs[] = {
        {"ring column", ringColumn(pairs[0], spacing, {}).run},
        {"contour satin", contourSatin(circle({10, 10}, 8.5), true, {.width = 3, .spacing = spacing})},
        {"centre column", centreColumn(middle, spacing, 0, index).run},
    };
    for (const auto& [name, run] : runs) {
      SCOPED_TRACE(name);
      ASSERT_GE(run.size(), 3u);
      EXPECT_EQ(run.front(), run.back());
      for (std::size_t i = 1; i < run.size(); ++i) EXPECT_NE(outside(run[i - 1]), outside(run[i])) << i;
    }
  }
}

TEST(RibbonBand, CapsuleCapsLieAtTheRoundEnds) {
  const auto band = ribbonBand(capsule(40, 4));
  ASSERT_TRUE(band);
  EXPECT_NEAR(band->bandWidthMm, 4, 0.3);
  const Line& a = band->pair.a;
  EXPECT_LT(std::min(a.front().x, a.back().x), 2.5);
  EXPECT_GT(std::max(a.front().x, a.back().x), 37.5);
  EXPECT_EQ(resolveSatinStyle(capsule(40, 4), "auto"), "rails");
  EXPECT_FALSE(ribbonBand({{rect(0, 0, 20, 20)}}));
  EXPECT_TRUE(band->pair.hints.empty());
}

TEST(RibbonBand, CornersFanTheRungs) {
  // A 3 mm ribbon bent at a right angle, with round ends.
  std::vector<Point> pts;
  for (int i = 0; i <= 16; ++i) {
    const double a = 3.14159265358979 / 2 + 3.14159265358979 * i / 16;
    pts.push_back({1.5 * std::cos(a), 1.5 * std::sin(a)});
  }
  pts.push_back({21.5, -1.5});
  for (int i = 0; i <= 16; ++i) {
    const double a = 3.14159265358979 * i / 16;
    pts.push_back({20 + 1.5 * std::cos(a), 20 + 1.5 * std::sin(a)});
  }
  pts.push_back({18.5, 1.5});
  const model::Path ribbon = {{polyline(pts, true)}};
  const auto band = ribbonBand(ribbon);
  ASSERT_TRUE(band);
  EXPECT_NEAR(band->bandWidthMm, 3, 0.2);
  ASSERT_GE(band->pair.hints.size(), 2u);
  for (std::size_t i = 1; i < band->pair.hints.size(); ++i) {
    EXPECT_GT(band->pair.hints[i].ta, band->pair.hints[i - 1].ta);
    EXPECT_GT(band->pair.hints[i].tb, band->pair.hints[i - 1].tb);
  }
  // The rungs stay inside the ribbon round the corner.
  const geometry::RegionIndex index(geometry::pathRings(ribbon, 0.05));
  const Line run = railColumn(band->pair, {.spacing = 0.4, .buildRungs = false}).run;
  for (std::size_t i = 1; i < run.size(); ++i) {
    const Point mid = geometry::lerp(run[i - 1], run[i], 0.5);
    EXPECT_TRUE(index.contains(mid) || index.distance(mid) < 1e-3) << mid.x << "," << mid.y;
  }
}

// A corner's hint pairs it with the point across its own stretch of band,
// not with the turn of the band beyond a gap: a square spiral 3 mm wide
// whose inner turn runs 1 mm from the outer one.
TEST(RibbonBand, CornerHintsPairAcrossTheBandNotAcrossAGap) {
  const std::vector<Point> centre{{0, 1.5}, {24, 1.5}, {24, 22.5}, {1.5, 22.5}, {1.5, 5.5}, {20, 5.5}, {20, 16}};
  const auto offset = [&](double h) {
    std::vector<Point> side;
    for (std::size_t i = 0; i < centre.size(); ++i) {
      // Mitred: the normals of the segments before and after the point.
      const std::size_t before = std::max<std::size_t>(i, 1), after = std::min(i + 1, centre.size() - 1);
      const Point in = geometry::leftNormal(geometry::normalized(centre[before] - centre[before - 1]));
      const Point out = geometry::leftNormal(geometry::normalized(centre[after] - centre[after - 1]));
      side.push_back(centre[i] + (in + out) * (h / (1 + geometry::dot(in, out))));
    }
    return side;
  };
  std::vector<Point> ring = offset(1.5);
  const std::vector<Point> back = offset(-1.5);
  ring.insert(ring.end(), back.rbegin(), back.rend());
  const model::Path spiral = {{polyline(ring, true)}};
  const auto band = ribbonBand(spiral);
  ASSERT_TRUE(band);
  ASSERT_FALSE(band->pair.hints.empty());
  const geometry::RegionIndex index(geometry::pathRings(spiral, 0.05));
  const ArcLine a(band->pair.a, false), b(band->pair.b, false);
  for (const RungHint& h : band->pair.hints) {
    const Point from = a.pointAt(h.ta * a.length()), to = b.pointAt(h.tb * b.length());
    for (int k = 1; k < 20; ++k) {
      const Point q = geometry::lerp(from, to, k / 20.0);
      EXPECT_TRUE(index.contains(q) || index.distance(q) < 0.02)
          << from.x << "," << from.y << " -> " << to.x << "," << to.y;
    }
  }
}

// Every run of a closed outline stays inside it; returns the runs.
std::vector<Line> insideShape(const model::Path& path, const SatinParams& p) {
  const std::vector<Line> runs = generateSatin(path, p, {}, {});
  const geometry::RegionIndex index(geometry::pathRings(path, 0.05));
  for (const Line& r : runs) {
    for (Point q : r) EXPECT_TRUE(index.contains(q) || index.distance(q) < 1e-4) << q.x << "," << q.y;
  }
  EXPECT_LE(longestStitch(runs), p.maxStitchMm + 1e-9);
  return runs;
}

TEST(CentreLineSatin, LetterShapes) {
  const SatinParams p = params(3, 0.4, "zigzag", {{"style", "centerline"}});
  {
    SCOPED_TRACE("T: a bar and a stem, each sewn across its own width");
    EXPECT_EQ(resolveSatinStyle(letterT(), "auto"), "centerline");
    const SatinPieces s = satinPieces(letterT(), p, {});
    ASSERT_GE(s.pieces.size(), 2u);
    insideShape(letterT(), p);
    std::size_t across = 0, total = 0;
    for (const SatinPiece& piece : s.pieces) {
      for (std::size_t i = 1; i < piece.cover.size(); ++i) {
        const Point a = piece.cover[i - 1], b = piece.cover[i];
        const Point mid = geometry::lerp(a, b, 0.5);
        ++total;
        const bool inBar = mid.y < 3 && (mid.x < 8 || mid.x > 12);
        const bool inStem = mid.y > 5;
        if ((inBar && std::abs(b.y - a.y) > 2) || (inStem && std::abs(b.x - a.x) > 2)) ++across;
      }
    }
    EXPECT_GT(across, total / 2);
  }
  {
    SCOPED_TRACE("O: one column around");
    const std::vector<Line> runs = insideShape(letterO(), p);
    ASSERT_FALSE(runs.empty());
  }
  {
    SCOPED_TRACE("figure eight");
    EXPECT_FALSE(insideShape(figureEight(), p).empty());
  }
  {
    SCOPED_TRACE("a dot: a short satin across it");
    const model::Path dot = {{polyline(circle({0, 0}, 0.6, 32), true)}};
    const SatinParams dp = params(3, 0.3, "none", {{"style", "centerline"}});
    const std::vector<Line> runs = insideShape(dot, dp);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_GE(runs[0].size(), 4u);
  }
}

// Degenerate input gives fewer or no runs, never a failure or a NaN.
TEST(GenerateSatin, DegenerateInput) {
  const struct {
    const char* name;
    model::Path path;
    double width;
  } cases[] = {
      {"zero width", openLine({{0, 0}, {10, 0}}), 0},
      {"one point", openLine({{3, 3}}), 3},
      {"zero-length line", openLine({{3, 3}, {3, 3}}), 3},
      {"zero-length rails", {{polyline({{0, 0}, {0, 0}}, false), polyline({{0, 3}, {0, 3}}, false)}}, 3},
      {"self-crossing ring", {{polyline({{0, 0}, {10, 10}, {10, 0}, {0, 10}}, true)}}, 3},
      {"empty", {}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* underlay : {"none", "centerZigzag"}) {
      const std::vector<Line> runs = generateSatin(c.path, params(c.width, 0.4, underlay), {}, {});
      for (const Line& r : runs) {
        EXPECT_GE(r.size(), 2u);
        for (Point q : r) EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
      }
      if (std::string(c.name) != "self-crossing ring") EXPECT_TRUE(runs.empty());
    }
  }
}

}  // namespace
}  // namespace engine::stitch::satin

namespace engine::stitch::satin {
namespace {

// A stroke 1 mm wide whose centre line runs on into a blob 2.5 mm wide and
// out of it: the flared end is no part of the stroke, so its column stops
// where the widths swell. Without the swell it runs to the branch's end.
TEST(CentreColumn, LeavesOutAFlaredEnd) {
  const geometry::Rings shape = {{{-0.2, -0.5},
                                  {9.3, -0.5},
                                  {9.3, -1.25},
                                  {11.1, -1.25},
                                  {11.1, -0.5},
                                  {12, -0.5},
                                  {12, 0.5},
                                  {11.1, 0.5},
                                  {11.1, 1.25},
                                  {9.3, 1.25},
                                  {9.3, 0.5},
                                  {-0.2, 0.5}}};
  const geometry::RegionIndex index(shape);
  Branch b;
  for (int i = 0; i < 40; ++i) {
    b.points.push_back({i * 0.3, 0});
    b.widths.push_back(i >= 31 && i <= 36 ? 2.5 : i > 36 ? 1.2 : 1.0);
  }
  const auto reach = [&](const Branch& branch) {
    double far = 0;
    for (Point q : centreColumn(branch, 0.4, 0, index).run) far = std::max(far, q.x);
    return far;
  };
  EXPECT_NEAR(reach(b), 9.0, 0.3);
  Branch plain = b;
  std::fill(plain.widths.begin(), plain.widths.end(), 1.0);
  EXPECT_GT(reach(plain), 11.5);
}

}  // namespace
}  // namespace engine::stitch::satin

namespace engine::stitch::satin {
namespace {

// A closed "T" of strokes 0.8 mm wide has no centre line 0.5 mm inside it:
// its satin sews no underlay, whichever is asked; at 3 mm it sews one.
TEST(SatinGenerator, DropsTheUnderlayOfAShapeTooThinForOne) {
  const auto letter = [](double w) {
    return model::Path{{polyline(
        {{0, 0}, {20, 0}, {20, w}, {10 + w / 2, w}, {10 + w / 2, 20}, {10 - w / 2, 20}, {10 - w / 2, w}, {0, w}},
        true)}};
  };
  const auto sewn = [&](double w, const char* underlay) {
    return generateSatin(
        letter(w), readSatinParams({{"mode", "satin"}, {"style", "centerline"}, {"underlay", underlay}}, 8), {}, {});
  };
  EXPECT_FALSE(sewn(0.8, "none").empty());
  EXPECT_EQ(sewn(0.8, "zigzag"), sewn(0.8, "none"));
  EXPECT_EQ(sewn(0.8, "centerWalk"), sewn(0.8, "none"));
  EXPECT_NE(sewn(3, "zigzag"), sewn(3, "none"));
}

// A stroke 4 mm wide whose centre line jogs 0.8 mm aside over 0.8 mm: the
// rungs square to that jog swing by 60 degrees from one station to the
// next. A robust column turns its rungs by at most 2 x distance / width
// between stations (0.2 rad here), so the stitches on one side (every
// other one, two stations apart) turn by at most about 23 degrees; both
// measure their rungs across the stroke.
TEST(CentreColumn, RobustRungsTurnGentlyAtAKink) {
  const geometry::Rings shape = {{{0, -2}, {20, -2}, {20, 2}, {0, 2}}};
  const geometry::RegionIndex index(shape);
  Branch b;
  b.points = {{1, 0}, {9.6, 0}, {10, 0.8}, {10.4, 0}, {19, 0}};
  b.widths.assign(b.points.size(), 4);
  const struct {
    bool robust;
    double leastDeg, mostDeg;
  } cases[] = {{false, 60, 180}, {true, 0, 25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.robust);
    const Line run = centreColumn(b, 0.4, kUnderlayInsetMm, index, c.robust).run;
    ASSERT_GE(run.size(), 40u);
    double most = 0;
    for (std::size_t i = 0; i + 3 < run.size(); ++i) {
      most = std::max(most, turnDeg(run[i + 1] - run[i], run[i + 3] - run[i + 2]));
      EXPECT_GT(geometry::distance(run[i], run[i + 1]), 2) << i;
    }
    EXPECT_GE(most, c.leastDeg);
    EXPECT_LE(most, c.mostDeg);
  }
}

}  // namespace
}  // namespace engine::stitch::satin
