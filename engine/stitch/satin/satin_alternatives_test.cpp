#include <gtest/gtest.h>

#include <cmath>

#include "engine/geometry/flatten.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/region.h"
#include "engine/geometry/ring.h"
#include "engine/stitch/satin/bridged_holes.h"
#include "engine/stitch/satin/figure_eight.h"
#include "engine/stitch/satin/generate_satin.h"
#include "engine/stitch/satin/satin_test_shapes.h"
#include "engine/stitch/satin/smoothed_satin_path.h"

namespace engine::stitch::satin {
namespace {

using namespace testing;

double area(const model::Path& path) {
  const geometry::Rings rings = geometry::pathRings(path, 0.05);
  const std::vector<bool> holes = geometry::holeFlags(rings);
  double a = 0;
  for (std::size_t i = 0; i < rings.size(); ++i) a += (holes[i] ? -1 : 1) * std::abs(geometry::signedArea(rings[i]));
  return a;
}

// The figure eight with a bar standing out from its waist: a stroke of its
// own, which no hole joins into the outline.
model::Path eightWithABar() {
  const geometry::Rings rings = geometry::pathRings(figureEight(), 0.05);
  const geometry::Region outline =
      geometry::regionUnion(geometry::regionFromRings({rings[0]}),
                            geometry::regionFromRings({{{13.5, 12.5}, {30, 12.5}, {30, 15.5}, {13.5, 15.5}}}));
  const geometry::Region shape = geometry::regionDifference(outline, geometry::regionFromRings({rings[1], rings[2]}));
  model::Path path;
  for (const geometry::Ring& r : geometry::regionRings(shape)) path.subpaths.push_back(polyline(r, true));
  return path;
}

TEST(FigureEight, TwoHolesAndACentreLineCrossingItself) {
  const struct {
    const char* name;
    model::Path path;
    bool eight;
  } cases[] = {
      {"figure eight", figureEight(), true},
      {"one hole", letterO(), false},
      {"two rings apart",
       {{polyline(circle({10, 10}, 10), true), polyline(circle({10, 10}, 7), true),
         polyline(circle({40, 10}, 10), true), polyline(circle({40, 10}, 7), true)}},
       false},
      {"no hole", letterT(), false},
      {"a bar beside the loops", eightWithABar(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isFigureEight(c.path), c.eight);
  }
}

// A frame's hole is joined into its outline at a corner: one ring holds
// the same area but for the bridge's gap; a shape without a hole, or whose hole lies too
// far from every corner, is not bridged.
TEST(BridgedHoles, JoinsTheHoleAtACorner) {
  const model::Path frame = {{rect(0, 0, 20, 10), rect(2, 2, 16, 6)}};
  const auto bridged = bridgedHoles(frame);
  ASSERT_TRUE(bridged);
  ASSERT_EQ(bridged->subpaths.size(), 1u);
  // Less only the 0.3 mm gap along the bridge.
  EXPECT_NEAR(area(*bridged), area(frame), 1);
  EXPECT_FALSE(bridgedHoles(letterT()));
  EXPECT_FALSE(bridgedHoles({{rect(0, 0, 40, 40), rect(15, 15, 10, 10)}}));
  // The bridged frame sews as one column round it.
  const SatinParams p = readSatinParams({{"mode", "satin"}, {"style", "centerline"}, {"spacingMm", 0.4}}, 8);
  EXPECT_FALSE(generateSatin(*bridged, p, {}, {}).empty());
}

// A ring with a fine wobble loses it (a shorter outline, the same area
// nearly) and keeps its corners; shapes too small are left alone.
TEST(SmoothedSatinPath, AveragesWobblesBetweenCorners) {
  std::vector<Point> wobbly;
  for (int i = 0; i < 400; ++i) {
    const double a = 2 * 3.14159265358979323846 * i / 400;
    const double r = 10 + 0.06 * (i % 2 == 0 ? 1 : -1);
    wobbly.push_back({r * std::cos(a), r * std::sin(a)});
  }
  const model::Path band = {{polyline(wobbly, true), polyline(circle({0, 0}, 7, 200), true)}};
  const auto smooth = smoothedSatinPath(band);
  ASSERT_TRUE(smooth);
  const auto perimeter = [](const model::Path& path) {
    double p = 0;
    for (const geometry::Ring& r : geometry::pathRings(path, 0.02)) p += geometry::polylineLength(r, true);
    return p;
  };
  EXPECT_LT(perimeter(*smooth), perimeter(band) - 5);
  EXPECT_NEAR(area(*smooth), area(band), 2);
  const model::Path square = {{rect(0, 0, 10, 10), rect(3, 3, 4, 4)}};
  const auto kept = smoothedSatinPath(square);
  ASSERT_TRUE(kept);
  for (Point corner : std::vector<Point>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}) {
    double nearest = INFINITY;
    for (const model::Anchor& a : kept->subpaths[0].anchors)
      nearest = std::min(nearest, geometry::distance(a.p, corner));
    EXPECT_LT(nearest, 1e-6);
  }
  EXPECT_FALSE(smoothedSatinPath({{polyline(circle({0, 0}, 1), true)}}));
}

}  // namespace
}  // namespace engine::stitch::satin
