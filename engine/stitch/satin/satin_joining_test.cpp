#include <gtest/gtest.h>

#include <cmath>

#include "engine/stitch/satin/generate_satin.h"
#include "engine/stitch/satin/satin_test_shapes.h"

namespace engine::stitch::satin {
namespace {

using namespace testing;
using geometry::Line;

SatinParams params(const std::string& underlay) {
  return readSatinParams({{"mode", "satin"}, {"widthMm", 3}, {"spacingMm", 0.4}, {"underlay", underlay}}, 8);
}

// Two strokes 3 mm wide with fabric between them that neither cover
// reaches. A gap is sewn straight only where the cover hides it, so no
// stitch crosses that fabric. "corner": one stroke along y = 0 ending at
// x = 10, one up from (13, 0); the covers' ends lie more than 4 mm apart.
// "in line": a 2 mm gap from x = 10 to 12, where the first cover's end
// lies within 4 mm of the second's start, and a gap from one edge to the
// other stays within half the width of the strokes' lines; the covers end
// on either side as the spacing changes.
TEST(SatinJoining, NoMergedGapOverBareFabric) {
  const struct {
    const char* name;
    model::Path strokes;
    geometry::Bounds bare;
  } cases[] = {
      {"corner",
       {{polyline({{0, 0}, {10, 0}}, false), polyline({{13, 0}, {13, 10}}, false)}},
       {.minX = 10.3, .minY = -1.2, .maxX = 11.2, .maxY = 1.2}},
      {"in line",
       {{polyline({{0, 0}, {10, 0}}, false), polyline({{12, 0}, {22, 0}}, false)}},
       {.minX = 10.3, .minY = -1.2, .maxX = 11.7, .maxY = 1.2}},
  };
  for (const auto& c : cases) {
    for (double spacing : {0.4, 0.41, 0.42, 0.43}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(spacing));
      SatinParams p = params("none");
      p.spacingMm = spacing;
      const std::vector<Line> runs = generateSatin(c.strokes, p, {}, {});
      ASSERT_FALSE(runs.empty());
      for (const Line& run : runs) {
        for (std::size_t i = 1; i < run.size(); ++i) {
          for (int k = 0; k <= 20; ++k) {
            const Point q = geometry::lerp(run[i - 1], run[i], k / 20.0);
            EXPECT_FALSE(q.x > c.bare.minX && q.x < c.bare.maxX && q.y > c.bare.minY && q.y < c.bare.maxY)
                << "stitch " << i << " crosses bare fabric at " << q.x << ", " << q.y;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace engine::stitch::satin
