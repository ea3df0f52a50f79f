#include "engine/import/path_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/geometry/flatten.h"

namespace engine::import {
namespace {

using geometry::Point;

TEST(PathData, CommandsRelativeFormsAndRepeats) {
  // A repeated M draws lines; h and v are relative; z closes and drops the repeated start.
  const auto p = parsePathData("M0,0 10,0 v10 h-10 L0 0 z m20 0 l5 5");
  ASSERT_TRUE(p) << p.error().detail;
  ASSERT_EQ(p->subpaths.size(), 2u);
  EXPECT_TRUE(p->subpaths[0].closed);
  ASSERT_EQ(p->subpaths[0].anchors.size(), 4u);
  EXPECT_EQ(p->subpaths[0].anchors[3].p, (Point{0, 10}));
  EXPECT_FALSE(p->subpaths[1].closed);
  EXPECT_EQ(p->subpaths[1].anchors[0].p, (Point{20, 0}));  // relative to the closed sub-path's start
  EXPECT_EQ(p->subpaths[1].anchors[1].p, (Point{25, 5}));
}

TEST(PathData, QuadraticsAndReflectionsBecomeCubics) {
  const auto p = parsePathData("M0 0 Q3 3 6 0 T12 0 C14 2 16 2 18 0 S22 -2 24 0");
  ASSERT_TRUE(p);
  const auto& a = p->subpaths[0].anchors;
  ASSERT_EQ(a.size(), 5u);
  EXPECT_NEAR(a[0].hOut->x, 2, 1e-12);  // 2/3 of the way to (3, 3)
  EXPECT_NEAR(a[0].hOut->y, 2, 1e-12);
  EXPECT_NEAR(a[1].hOut->y, -2, 1e-12);  // T reflects (3, 3) to (9, -3)
  EXPECT_NEAR(a[3].hOut->x, 20, 1e-12);  // S reflects (16, 2) to (20, -2)
  EXPECT_NEAR(a[3].hOut->y, -2, 1e-12);
  EXPECT_TRUE(a[1].smooth);
  EXPECT_TRUE(a[3].smooth);
}

TEST(PathData, ArcsInQuarterPieces) {
  // A half circle of radius 5: two pieces, ending exactly on (10, 0).
  const auto p = parsePathData("M0 0 A5 5 0 0 1 10 0");
  ASSERT_TRUE(p);
  const auto& a = p->subpaths[0].anchors;
  ASSERT_EQ(a.size(), 3u);
  EXPECT_NEAR(a[1].p.x, 5, 1e-9);
  EXPECT_NEAR(a[1].p.y, -5, 1e-9);  // sweep 1 runs through negative y (clockwise on screen)
  EXPECT_EQ(a[2].p, (Point{10, 0}));
  const double handle = 4.0 / 3.0 * std::tan(M_PI / 8) * 5;
  EXPECT_NEAR(geometry::distance(*a[0].hOut, a[0].p), handle, 1e-9);
  // Radii too small for the chord scale up; zero radius draws a line; equal ends draw nothing.
  const auto small = parsePathData("M0 0 A1 1 0 0 0 10 0 A0 5 0 0 0 20 0 A5 5 0 0 0 20 0");
  ASSERT_TRUE(small);
  ASSERT_EQ(small->subpaths[0].anchors.size(), 4u);
  EXPECT_NEAR(small->subpaths[0].anchors[1].p.y, 5, 1e-9);
  EXPECT_FALSE(small->subpaths[0].anchors[3].hIn);
  // Compact flags.
  EXPECT_TRUE(parsePathData("M0 0a5 5 0 1010 0"));
}

TEST(PathData, ErrorsWithOffsets) {
  const struct {
    const char* data;
    const char* detail;
  } cases[] = {
      {"L0 0", "SVG path data error at offset 0: path data must start with M (got 'L')"},
      {"M0 0 L5", "SVG path data error at offset 7: expected number"},
      {"M0 0 L1e 2", "SVG path data error at offset 6: invalid number '1e'"},
      {"M0 0 A5 5 0 2 0 1 1", "SVG path data error at offset 12: expected arc flag 0 or 1"},
      {"M0 0 Z 5", "SVG path data error at offset 7: expected command letter, got '5'"},
      {"M0 0 X1", "SVG path data error at offset 5: unknown command 'X'"},
      {"M0 0 #", "SVG path data error at offset 5: expected command letter, got '#'"},
      // A fuzz finding: an end point near the largest doubles overflowed the
      // arc's centre form to NaN, which then reached an int conversion.
      {"M0 0 A5 5 0 0 1 1e300 0", "SVG path data error at offset 6: arc too large"},
      {"M0 0 L1 1 a5 5 9e9 0 1 -1e300 1e300", "SVG path data error at offset 11: arc too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    const auto r = parsePathData(c.data);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "svg.pathData");
    EXPECT_EQ(r.error().detail, c.detail);
  }
}

TEST(PathData, SmoothOnlyWithinTwoDegrees) {
  // The join at (10, 0): handles along one line are smooth, 3 degrees apart are not.
  const double off = std::tan(3 * M_PI / 180) * 2;
  const auto p = parsePathData("M0 0 C5 0 8 0 10 0 C12 0 15 0 20 0 M0 10 C5 10 8 10 10 10 C12 " +
                               std::to_string(10 + off) + " 15 10 20 10");
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->subpaths[0].anchors[1].smooth);
  EXPECT_FALSE(p->subpaths[1].anchors[1].smooth);
  EXPECT_FALSE(p->subpaths[0].anchors[0].smooth);  // an open end
}

}  // namespace
}  // namespace engine::import
