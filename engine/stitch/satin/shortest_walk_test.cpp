#include "engine/stitch/satin/shortest_walk.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/geometry/polyline.h"
#include "engine/stitch/satin/arc_line.h"

namespace engine::stitch::satin {
namespace {

// Samples every 0.15 mm along a 4 mm line, straight or bent at its middle.
Line samples(double bendDeg) {
  Line out;
  const double turn = bendDeg * 3.14159265358979323846 / 180;
  for (int i = 0; i <= 26; ++i) {
    const double s = 0.15 * i;
    out.push_back(s <= 2 ? Point{s, 0} : Point{2 + (s - 2) * std::cos(turn), (s - 2) * std::sin(turn)});
  }
  return out;
}

// Steps near the length the cost prefers, never longer than the limit, the
// bend kept, and neighbouring samples alone where nothing else is allowed.
TEST(ShortestWalk, StepsOfThePreferredLengthThatKeepToTheLine) {
  const auto cost = [](double step) { return 1 + 0.1 * (step - 0.8) * (step - 0.8); };
  const auto any = [](Point, Point) { return true; };
  const struct {
    const char* name;
    Line samples;
    bool allowed;
    std::size_t points;
  } cases[] = {
      {"straight", samples(0), true, 5},
      {"bent", samples(40), true, 6},
      {"nothing but neighbours allowed", samples(0), false, 27},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Line walk = shortestWalk(
        c.samples, {.maxStep = 1.1, .maxDeviation = 0.025}, cost,
        c.allowed ? std::function<bool(Point, Point)>(any) : [](Point, Point) { return false; });
    ASSERT_EQ(walk.size(), c.points);
    EXPECT_EQ(walk.front(), c.samples.front());
    EXPECT_EQ(walk.back(), c.samples.back());
    for (std::size_t i = 1; i < walk.size(); ++i) EXPECT_LE(geometry::distance(walk[i - 1], walk[i]), 1.1 + 1e-9);
    for (const Point& p : c.samples) EXPECT_LE(distanceToPolyline(p, walk, false), 0.025 + 1e-9);
  }
}

}  // namespace
}  // namespace engine::stitch::satin
