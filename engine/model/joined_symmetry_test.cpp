#include <gtest/gtest.h>

#include <cmath>

#include "engine/geometry/flatten.h"
#include "engine/geometry/region.h"
#include "engine/model/joined_components.h"
#include "engine/model/joined_sector.h"
#include "engine/model/joined_symmetry_query.h"

namespace engine::model {
namespace {

using json = nlohmann::json;

Anchor corner(double x, double y) { return {{x, y}, std::nullopt, std::nullopt, false}; }

Path polygon(std::initializer_list<Point> points, bool closed = true) {
  Subpath sub{{}, closed};
  for (Point p : points) sub.anchors.push_back(corner(p.x, p.y));
  return {{sub}};
}

// A circle of four cubic arcs.
Path circle(Point c, double r) {
  const double k = 0.5522847498 * r;
  Subpath sub{{}, true};
  sub.anchors.push_back({{c.x + r, c.y}, Point{c.x + r, c.y - k}, Point{c.x + r, c.y + k}, true});
  sub.anchors.push_back({{c.x, c.y + r}, Point{c.x + k, c.y + r}, Point{c.x - k, c.y + r}, true});
  sub.anchors.push_back({{c.x - r, c.y}, Point{c.x - r, c.y + k}, Point{c.x - r, c.y - k}, true});
  sub.anchors.push_back({{c.x, c.y - r}, Point{c.x - k, c.y - r}, Point{c.x + k, c.y - r}, true});
  return {{sub}};
}

double area(const Path& path) { return geometry::regionArea(joinedRegion(path)); }

const SymmetryAxisGeometry kLine{{0, 0}, 0, 1};   // the x axis: sector 0 is y >= 0
const SymmetryAxisGeometry kCross{{0, 0}, 0, 2};  // quarter planes
const SymmetryAxisGeometry kThree{{5, 5}, 90, 3};

TEST(JoinedSector, SectorsTileThePlaneInAngleOrder) {
  struct Case {
    SymmetryAxisGeometry axis;
    Point p;
    int sector;
  };
  const Case cases[] = {
      {kLine, {3, 1}, 0},   {kLine, {3, -1}, 1},   {kLine, {0, 0}, 0},    {kCross, {1, 1}, 0},
      {kCross, {-1, 1}, 1}, {kCross, {-1, -1}, 2}, {kCross, {1, -1}, 3},  {kThree, {5, 9}, 0},
      {kThree, {4, 9}, 0},  {kThree, {1, 5}, 1},   {kThree, {5.5, 1}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << " count " << c.axis.count);
    const int n = sectorOf(c.axis, c.p);
    EXPECT_EQ(n, c.sector);
    EXPECT_TRUE(Sector(c.axis, n).contains(c.p));
  }
}

TEST(JoinedSector, TransformsKeepTheCentreAndMirrorAcrossTheLines) {
  const auto t = axisTransforms(kThree);
  ASSERT_EQ(t.size(), 6u);
  for (const Affine& m : t) {
    const Point c = geometry::applyAffine(m, kThree.center);
    EXPECT_NEAR(c.x, 5, 1e-12);
    EXPECT_NEAR(c.y, 5, 1e-12);
  }
  // Mirror line 0 is vertical through the centre.
  EXPECT_EQ(t[3][0], -1);
  EXPECT_EQ(t[3][3], 1);
  const Point q = geometry::applyAffine(t[3], {7, 2});
  EXPECT_NEAR(q.x, 3, 1e-12);
  EXPECT_NEAR(q.y, 2, 1e-12);
}

// The table of axis transforms the page's symmetry test runs as well
// (web/document/symmetry/symmetry.test.ts), through the same query.
const char* const kTransformCases =
#include "engine/model/symmetry_transforms_cases.json.inc"
    ;

TEST(SymmetryTransforms, SharedCaseTable) {
  const json table = json::parse(kTransformCases);
  const double tolerance = table["tolerance"].get<double>();
  for (const json& c : table["cases"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    const auto answer = joinedSymmetryQuery("transforms", json{{"axis", c["axis"]}}.dump());
    if (c.contains("error")) {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error().code, "symmetry.invalidAxis");
      EXPECT_EQ(answer.error().detail, c["error"].get<std::string>());
      continue;
    }
    ASSERT_TRUE(answer) << answer.error().detail;
    ASSERT_EQ(answer->size(), c["transforms"].size());
    for (std::size_t v = 0; v < answer->size(); ++v) {
      for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR((*answer)[v][i].get<double>(), c["transforms"][v][i].get<double>(), tolerance)
            << "variant " << v << " entry " << i;
      }
    }
  }
}

TEST(JoinedSector, ClampMovesOutsidePointsToTheNearestRay) {
  const Sector s(kCross, 0);  // x >= 0, y >= 0
  struct Case {
    Point in, out;
    double tolerance;
  };
  const Case cases[] = {
      {{2, 3}, {2, 3}, 0},      // inside stays
      {{2, -1}, {2, 0}, 0},     // below: onto the first ray
      {{-1, 4}, {0, 4}, 0},     // left: onto the second ray
      {{-2, -3}, {0, 0}, 0},    // behind the centre: the centre
      {{2, 0.1}, {2, 0}, 0.5},  // inside but within the snap tolerance
  };
  for (const Case& c : cases) {
    const Point q = s.clamp(c.in, c.tolerance);
    EXPECT_NEAR(q.x, c.out.x, 1e-12) << c.in.x << "," << c.in.y;
    EXPECT_NEAR(q.y, c.out.y, 1e-12) << c.in.x << "," << c.in.y;
  }
  // A count-1 sector clamps onto the whole line, behind the centre too.
  const Point q = Sector(kLine, 0).clamp({-5, -2});
  EXPECT_NEAR(q.x, -5, 1e-12);
  EXPECT_NEAR(q.y, 0, 1e-12);
}

TEST(JoinedSector, DrawnPolylineIsHeldOnTheBoundary) {
  // From inside, out below the first ray, round behind the centre, back up
  // beside the second ray.
  const auto line = clampPolylineToSector({{4, 2}, {4, -2}, {-3, -3}, {-2, 5}}, kCross, 0, 0);
  const std::vector<Point> expected{{4, 2}, {4, 0}, {0, 0}, {0, 5}};
  ASSERT_EQ(line.size(), expected.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    EXPECT_NEAR(line[i].x, expected[i].x, 1e-12) << i;
    EXPECT_NEAR(line[i].y, expected[i].y, 1e-12) << i;
  }
  // A segment between two outside ends keeps the stretch it runs inside.
  const auto round = clampPolylineToSector({{3, -1}, {-1, 3}}, kCross, 0, 0);
  ASSERT_EQ(round.size(), 4u);
  EXPECT_NEAR(round[1].x, 2, 1e-12);  // crossing of the first ray's line
  EXPECT_NEAR(round[2].y, 2, 1e-12);  // and of the second's
}

TEST(JoinedSector, ClipKeepsTheInsideAndShadowsTheRest) {
  // A square half below the line: the clip is its upper half.
  auto half = clipToSector(polygon({{0, -4}, {10, -4}, {10, 6}, {0, 6}}), kLine, 0);
  ASSERT_TRUE(half);
  EXPECT_NEAR(area(*half), 60, 1e-3);
  const auto box = geometry::anchorBounds(*half);
  EXPECT_NEAR(box.minY, 0, 1e-6);
  // A square wholly inside stays as it is, sub-path for sub-path.
  auto inside = clipToSector(polygon({{1, 1}, {4, 1}, {4, 3}, {1, 3}}), kCross, 0);
  ASSERT_TRUE(inside);
  ASSERT_EQ(inside->subpaths.size(), 1u);
  EXPECT_EQ(inside->subpaths[0].anchors.size(), 4u);
  EXPECT_NEAR(area(*inside), 6, 1e-9);
  // An open line leaving the sector runs on along the boundary.
  auto open = clipToSector(polygon({{2, 2}, {6, -2}}, false), kCross, 0);
  ASSERT_TRUE(open);
  ASSERT_EQ(open->subpaths.size(), 1u);
  const auto& anchors = open->subpaths[0].anchors;
  EXPECT_NEAR(anchors.back().p.x, 6, 1e-9);
  EXPECT_NEAR(anchors.back().p.y, 0, 1e-9);
  // A source wholly outside a closed sector leaves nothing.
  auto none = clipToSector(polygon({{-5, -5}, {-1, -5}, {-1, -1}}), kCross, 0);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->subpaths.empty());
}

TEST(JoinedSector, SectorOutsideTheAxisIsRefused) {
  auto clip = clipToSector(polygon({{0, 0}, {1, 1}}, false), kLine, 2);
  ASSERT_FALSE(clip);
  EXPECT_EQ(clip.error().code, "symmetry.joined.invalidRegion");
  EXPECT_FALSE(clipToSector(polygon({{0, 0}, {1, 1}}, false), kLine, -1));
}

TEST(JoinedComponents, CircleOnTheLineJoinsIntoOneFullCircle) {
  auto joined = joinedComponents(circle({0, 0}, 5), kLine, 0, nullptr);
  ASSERT_TRUE(joined) << joined.error().code;
  ASSERT_EQ(joined->components.size(), 1u);
  const auto& c = joined->components[0];
  EXPECT_EQ(c.key, "0.1#0");
  EXPECT_EQ(c.variants, (std::vector<int>{0, 1}));
  EXPECT_FALSE(c.centerline);
  ASSERT_EQ(c.path.subpaths.size(), 1u);
  EXPECT_NEAR(area(c.path), area(circle({0, 0}, 5)), 0.05);
  const auto box = geometry::pathBounds(c.path);
  EXPECT_NEAR(box.minY, -5, 0.01);
  EXPECT_NEAR(box.maxY, 5, 0.01);
}

TEST(JoinedComponents, SourceAwayFromTheLinesGivesOneComponentPerVariant) {
  auto joined = joinedComponents(polygon({{3, 9}, {4, 9}, {4, 10}, {3, 10}}), kThree, 0, nullptr);
  ASSERT_TRUE(joined) << joined.error().code;
  ASSERT_EQ(joined->components.size(), 6u);
  for (int v = 0; v < 6; ++v) {
    EXPECT_EQ(joined->components[v].key, std::to_string(v) + "#0");
    EXPECT_NEAR(area(joined->components[v].path), 1, 1e-3);
  }
}

TEST(JoinedComponents, LineFromTheCentreBecomesAStar) {
  auto joined = joinedComponents(polygon({{0, 0}, {4, 2}}, false), kCross, 0, nullptr);
  ASSERT_TRUE(joined) << joined.error().code;
  ASSERT_EQ(joined->components.size(), 1u);
  const auto& c = joined->components[0];
  EXPECT_TRUE(c.centerline);
  EXPECT_EQ(c.key, "0.1.2.3#0");
  ASSERT_EQ(c.path.subpaths.size(), 4u);
  for (const auto& sub : c.path.subpaths) {
    EXPECT_FALSE(sub.closed);
    EXPECT_EQ(sub.anchors.front().p, (Point{0, 0}));
  }
  EXPECT_TRUE(c.profiles.empty());
}

TEST(JoinedComponents, LineOnAMirrorLineIsMergedWithItsImage) {
  // Along the x axis: the reflection maps it onto itself.
  auto joined = joinedComponents(polygon({{1, 0}, {5, 0}}, false), kLine, 0, nullptr);
  ASSERT_TRUE(joined) << joined.error().code;
  ASSERT_EQ(joined->components.size(), 1u);
  EXPECT_EQ(joined->components[0].variants, (std::vector<int>{0, 1}));
  ASSERT_EQ(joined->components[0].path.subpaths.size(), 1u);
  EXPECT_EQ(joined->components[0].path.subpaths[0].anchors.size(), 2u);
}

// A line off the region grid's directions: the halves' boundary points came
// back from the region beside the line, and the halves did not meet.
TEST(JoinedComponents, RingAcrossATiltedLineJoinsAndKeepsItsHole) {
  Path ring = circle({1, 2}, 6);
  ring.subpaths.push_back(circle({1.5, 2.2}, 2.5).subpaths[0]);
  auto joined = joinedComponents(ring, {{1, 2}, -20, 1}, 1, nullptr);
  ASSERT_TRUE(joined) << joined.error().code;
  ASSERT_EQ(joined->components.size(), 1u);
  EXPECT_EQ(joined->components[0].path.subpaths.size(), 2u);
  EXPECT_EQ(joined->components[0].key, "0.1#0");
}

TEST(JoinedComponents, LineThroughTheCentreIsCutThereAndChainedThrough) {
  // On the first ray of a quarter sector: rotation and reflections lay it
  // onto the whole line, which is cut at the centre.
  auto joined = joinedComponents(polygon({{0, 0}, {5, 0}}, false), kCross, 0, nullptr);
  ASSERT_TRUE(joined) << joined.error().code;
  ASSERT_EQ(joined->components.size(), 1u);
  const auto& c = joined->components[0];
  EXPECT_EQ(c.variants, (std::vector<int>{0, 1, 2, 3}));
  ASSERT_EQ(c.path.subpaths.size(), 1u);
  const auto& anchors = c.path.subpaths[0].anchors;
  ASSERT_EQ(anchors.size(), 3u);
  EXPECT_NEAR(anchors[1].p.x, 0, 1e-12);
  EXPECT_NEAR(std::fabs(anchors[0].p.x - anchors[2].p.x), 10, 1e-9);
}

TEST(JoinedComponents, SatinProfileFollowsTheChains) {
  const json profile = json::array({{{"position", 0}, {"widthMm", 1}}, {{"position", 1}, {"widthMm", 5}}});
  auto joined = joinedComponents(polygon({{0, 0}, {4, 3}}, false), kCross, 0, profile);
  ASSERT_TRUE(joined) << joined.error().code;
  const auto& c = joined->components[0];
  ASSERT_EQ(c.profiles.size(), c.path.subpaths.size());
  for (const auto& stops : c.profiles) {
    ASSERT_GE(stops.size(), 2u);
    EXPECT_EQ(stops.front().position, 0);
    EXPECT_EQ(stops.back().position, 1);
    EXPECT_NEAR(stops.front().widthMm, 1, 1e-9);  // chains start at the centre
    EXPECT_NEAR(stops.back().widthMm, 5, 1e-9);
    for (std::size_t i = 1; i < stops.size(); ++i) EXPECT_GT(stops[i].position, stops[i - 1].position);
  }
}

TEST(JoinedComponents, Refusals) {
  struct Case {
    const char* name;
    Path path;
    SymmetryAxisGeometry axis;
    int sector;
    const char* code;
  };
  Path mixed = polygon({{1, 1}, {3, 1}, {3, 3}});
  mixed.subpaths.push_back(polygon({{1, 5}, {4, 6}}, false).subpaths[0]);
  Path many{{Subpath{{}, false}}};
  for (int i = 0; i < 2100; ++i) many.subpaths[0].anchors.push_back(corner(1 + i * 0.01, 1));
  const Case cases[] = {
      {"open and closed", mixed, kCross, 0, "symmetry.joined.unsupported"},
      {"sector 2 of one line", polygon({{1, 1}, {2, 2}}, false), kLine, 2, "symmetry.joined.invalidRegion"},
      {"nothing in the sector", polygon({{-5, -5}, {-1, -5}, {-1, -1}}), kCross, 0, "symmetry.joined.empty"},
      {"too many anchors", many, {{0, 0}, 0, 6}, 0, "symmetry.tooLarge"},
  };
  for (const Case& c : cases) {
    auto joined = joinedComponents(c.path, c.axis, c.sector, nullptr);
    ASSERT_FALSE(joined) << c.name;
    EXPECT_EQ(joined.error().code, c.code) << c.name;
  }
}

}  // namespace
}  // namespace engine::model
