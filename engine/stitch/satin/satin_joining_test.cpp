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

// Two strokes 3 mm wide, one along y = 0 ending at x = 10, one up from
// (13, 0): between them (x from 10 to 11.5 about the first stroke's end)
// lies fabric that neither cover reaches. A gap is sewn straight only
// where the cover hides it, so no stitch crosses that square.
TEST(SatinJoining, NoMergedGapOverBareFabric) {
  const model::Path strokes{{polyline({{0, 0}, {10, 0}}, false), polyline({{13, 0}, {13, 10}}, false)}};
  const std::vector<Line> runs = generateSatin(strokes, params("none"), {}, {});
  ASSERT_FALSE(runs.empty());
  const auto bare = [](Point p) { return p.x > 10.3 && p.x < 11.2 && std::abs(p.y) < 1.2; };
  for (const Line& run : runs) {
    for (std::size_t i = 1; i < run.size(); ++i) {
      for (int k = 0; k <= 20; ++k) {
        const Point p = geometry::lerp(run[i - 1], run[i], k / 20.0);
        EXPECT_FALSE(bare(p)) << "stitch " << i << " crosses bare fabric at " << p.x << ", " << p.y;
      }
    }
  }
}

}  // namespace
}  // namespace engine::stitch::satin
