// Rows led by a guide curve, along it and across it, through the fill.
#include "engine/stitch/fill/guide_fill.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/geometry/region_index.h"
#include "engine/geometry/weighted_cache.h"
#include "engine/stitch/fill/fill.h"
#include "engine/stitch/fill/fill_shape.h"
#include "engine/stitch/fill/fill_test_shapes.h"

namespace engine::stitch::fill {
namespace {

using geometry::distance;
using geometry::Line;
using geometry::Point;
using nlohmann::json;

json pointsJson(const std::vector<Point>& pts) {
  json out = json::array();
  for (const Point q : pts) out.push_back({{"x", q.x}, {"y", q.y}});
  return out;
}

// The share of stitches of at least 1 mm whose direction lies within 3
// degrees of the angle (design angle: rows along (cos a, -sin a)).
double shareAlong(const std::vector<Line>& runs, double angleDeg) {
  // The cross product divided by the length is the sine of the angle between stitch and row, and
  // its absolute value treats both sewing directions alike. A 3 mm stitch may thus drift about
  // 0.16 mm sideways.
  const double a = angleDeg * M_PI / 180;
  const Point d{std::cos(a), -std::sin(a)};
  int total = 0, along = 0;
  for (const Line& run : runs) {
    for (std::size_t k = 1; k < run.size(); ++k) {
      const Point v = run[k] - run[k - 1];
      const double len = geometry::length(v);
      // Leaves out short steps, such as those between rows 0.4 mm apart, which would otherwise
      // count as stitches off the angle.
      if (len < 1) continue;
      ++total;
      along += std::fabs(geometry::cross(v, d)) / len < std::sin(3 * M_PI / 180);
    }
  }
  // No long stitches gives 0, so a fill without any fails the expectation instead of passing it.
  return total ? double(along) / total : 0;
}

// Runs the guide through the whole parameter and fill path. Across the guide the expected angle is
// 30 + 90 = 120, and the zero-length guide should yield the 70 degrees set as angleDeg.
TEST(GuideFill, RowsFollowOrCrossTheGuide) {
  // A straight guide at 30 degrees (design y grows downwards).
  const std::vector<Point> slanted = {{0, 30}, {40, 30 - 40 * std::tan(M_PI / 6)}};
  struct Case {
    const char* name;
    std::vector<Point> guide;
    const char* mode;
    double rowsDeg;
  };
  const std::vector<Case> cases = {
      {"along a straight guide", slanted, "along", 30},
      {"across a straight guide", slanted, "across", 120},
      {"a zero-length guide falls back to the angle", {{10, 10}, {10, 10}}, "along", 70},
  };
  const model::Path square = testing::square(40);
  const geometry::RegionIndex index(prepareFillShape(square).rings);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FillParams p = readFillParams({{"angleDeg", 70},
                                         {"spacingMm", 0.4},
                                         {"maxStitchLenMm", 3},
                                         {"guideCurve", pointsJson(c.guide)},
                                         {"guideMode", c.mode}});
    const auto runs = generateFill(square, p);
    ASSERT_TRUE(runs);
    ASSERT_FALSE(runs->empty());
    EXPECT_GT(shareAlong(*runs, c.rowsDeg), 0.9);
    for (const Line& run : *runs) {
      for (std::size_t k = 0; k < run.size(); ++k) {
        // Points may lie up to 0.1 mm outside the prepared outline, since stitches end on the edge
        // itself.
        ASSERT_TRUE(index.contains(run[k]) || index.distance(run[k]) < 0.1) << run[k].x << "," << run[k].y;
        if (k > 0) {
          ASSERT_LE(distance(run[k - 1], run[k]), 3 + 1e-6);
        }
      }
    }
  }
}

// Each variant differs from the default in one respect, the offset rule or the gradient mode. Its
// rows are first computed with empty caches, then requested again after the default's rows have
// been stored; a key that missed the difference would return those instead.
TEST(GuideFill, CachedRowsAlongAGuideAreKeptApartByEveryParameter) {
  const geometry::Rings square = {{{0, 0}, {30, 0}, {30, 30}, {0, 30}}};
  const std::vector<Point> guide = {{0, 5}, {15, 12}, {30, 5}};
  GuideAlongParams a;
  GuideAlongParams b = a;
  b.offsetRule.kind = OffsetRule::Kind::Half;
  GuideAlongParams c = a;
  c.gradientMode = true;
  for (const GuideAlongParams* p : {&b, &c}) {
    geometry::clearSharedCaches();
    const std::vector<Line> fresh = guideAlongFill(square, guide, *p);
    geometry::clearSharedCaches();
    guideAlongFill(square, guide, a);
    EXPECT_EQ(guideAlongFill(square, guide, *p), fresh);
    // The second request repeats the key just used, so it checks that a stored result equals the
    // computed one.
    EXPECT_EQ(guideAlongFill(square, guide, *p), fresh);
  }
}

TEST(GuideFill, ACurvedGuideBecomesLinesSquareToItWhereItTurns) {
  // An S: a half circle turning one way, then one turning back.
  std::vector<Point> s;
  for (int k = 0; k <= 40; ++k) s.push_back({10 * std::cos(M_PI * k / 40), 10 + 10 * std::sin(M_PI * k / 40)});
  for (int k = 1; k <= 40; ++k) s.push_back({-10 * std::cos(M_PI * k / 40), 30 - 10 * std::sin(M_PI * k / 40)});
  const geometry::Rings box = {{{-20, -5}, {20, -5}, {20, 45}, {-20, 45}}};
  const std::vector<AngleLine> lines = guideAcrossLines(s, box);
  // Both ends, the turn's change of sense and the middle of each half.
  EXPECT_GE(lines.size(), 5u);
  EXPECT_LE(lines.size(), static_cast<std::size_t>(kMaxGuideLines));
  for (const AngleLine& line : lines) {
    // The box diagonal is about 64.0 mm and each line reaches that plus 2 mm both ways, about
    // 132.1 mm in all against the 128.1 required.
    EXPECT_GT(distance(line.start, line.end), 2 * distance({-20, -5}, {20, 45}));
  }
  // Two equal points make a guide of no length, which has no direction to be square to.
  EXPECT_EQ(guideAcrossLines({{0, 0}, {0, 0}}, box).size(), 0u);
}

}  // namespace
}  // namespace engine::stitch::fill
