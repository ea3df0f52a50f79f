/*
 * Feeds detectFill synthetic serpentine fills whose direction, spacing and area are known from how
 * they were generated, and inputs that each miss one of its conditions. The rows helper makes both
 * kinds, so a change to it shifts the expected figures. One test also bounds the running time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>

#include "engine/geometry/ring.h"
#include "engine/plan/fill_detection.h"
#include "engine/sanitizer.h"

namespace engine::plan {
namespace {

// Serpentine rows along x over a w x h box, `spacing` apart, a needle point every `step` mm.
std::vector<Stitch> rows(double w, double h, double spacing, double step) {
  std::vector<Stitch> out;
  bool forth = true;
  for (double y = 0; y <= h + 1e-9; y += spacing, forth = !forth) {
    for (double t = 0; t <= w + 1e-9; t += step) out.push_back({forth ? t : w - t, y, Command::Stitch});
  }
  return out;
}

TEST(FillDetection, SerpentineRowsGiveTheirDirectionSpacingAndOutline) {
  const auto fill = detectFill(rows(20, 20, 0.4, 3));
  ASSERT_TRUE(fill);
  // Directions near 0 and near pi are the same for a row, so the angle is folded into a range
  // around 0 first: 3.14 becomes about -0.0016.
  EXPECT_NEAR(std::fmod(fill->angleRad + std::numbers::pi / 2, std::numbers::pi) - std::numbers::pi / 2, 0, 0.02);
  // The rows sew about 1020 mm over a hull of 399.2 mm², giving 0.391; the links between rows keep
  // it from being exactly 0.4.
  EXPECT_NEAR(fill->spacingMm, 0.4, 0.05);
  ASSERT_FALSE(fill->boundary.empty());
  EXPECT_NEAR(std::abs(geometry::signedArea(fill->boundary.front())), 400, 40);
}

TEST(FillDetection, RefusesShortRunsLinesAndTinyHulls) {
  struct Case {
    const char* name;
    std::vector<Stitch> stitches;
  };
  std::vector<Stitch> line;
  for (int i = 0; i < 40; i++) line.push_back({i * 0.5, 0, Command::Stitch});
  std::vector<Stitch> broken = rows(20, 20, 0.4, 3);
  for (std::size_t i = 5; i < broken.size(); i += 6) broken[i].cmd = Command::Jump;  // no run longer than 5
  const std::vector<Stitch> square = rows(20, 20, 0.4, 3);
  // In order, these fail the minimum of 8 points, the hull's need for three corners, the 0.8 mm²
  // area (0.25 here) and, again, the point count.
  const std::vector<Case> cases{
      {"seven stitches", std::vector<Stitch>(square.begin(), square.begin() + 7)},
      {"a straight line", line},
      {"a tiny square", rows(0.5, 0.5, 0.1, 0.1)},
      {"runs cut by jumps", broken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(detectFill(c.stitches));
  }
}

TEST(FillDetection, SmallCompactFillIsOutlinedByItsHull) {
  const auto fill = detectFill(rows(4, 4, 0.3, 0.5));
  ASSERT_TRUE(fill);
  ASSERT_EQ(fill->boundary.size(), 1u);
  // The rows reach y = 3.9, so the diameter is about 5.6 mm, under the limit of 6 for using the
  // hull. Exact equality holds because both sides run the same function on the same points.
  EXPECT_EQ(fill->boundary.front(), convexHull([] {
              std::vector<geometry::Point> p;
              for (const Stitch& s : rows(4, 4, 0.3, 0.5)) p.push_back({s.x, s.y});
              return p;
            }()));
}

TEST(FillDetection, LargeRunsAreThinnedBeforeOutlining) {
  // 151 rows of 121 points make 18271, of which every fifth is outlined.
  const auto many = rows(60, 60, 0.4, 0.5);  // about 18,000 points
  ASSERT_GT(many.size(), 4000u);
  const auto start = std::chrono::steady_clock::now();
  const auto fill = detectFill(many);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(fill);
  EXPECT_LT(seconds, 2.0 * kTestTimeScale);
}

}  // namespace
}  // namespace engine::plan
