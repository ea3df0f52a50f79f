#include "engine/stitch/rows.h"

#include <gtest/gtest.h>

namespace engine::stitch {
namespace {

const Rings kSquare = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};

Bounds boundsOf(const Rings& rings) {
  Bounds b;
  for (const auto& r : rings) {
    for (const Point& p : r) b.add(p);
  }
  return b;
}

TEST(Rows, ScanningASquare) {
  const auto rows = scanRows(kSquare, boundsOf(kSquare), 1);
  ASSERT_EQ(rows.size(), 10u);
  for (int k = 0; k < 10; ++k) {
    ASSERT_EQ(rows[k].size(), 1u);
    EXPECT_DOUBLE_EQ(rows[k][0].y, 0.5 + k);
    EXPECT_DOUBLE_EQ(rows[k][0].x0, 0);
    EXPECT_DOUBLE_EQ(rows[k][0].x1, 10);
  }
}

TEST(Rows, NeedlesOnTheGrid) {
  struct Case {
    const char* name;
    double x0, x1, L, offset;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"offset 0", 0, 10, 4, 0, {0, 4, 8, 10}},
      {"offset 3.5: -0.5 and 11.5 fall outside", 0, 10, 4, 3.5, {0, 3.5, 7.5, 10}},
      {"a short row is its two ends", 0, 4, 4, 1, {0, 4}},
      // 0.5 is closer than 4/3 to the start: dropped; the gap 0 .. 4.5 is over 4, so its midpoint comes instead.
      {"a point too near an end moves to the middle", 0, 10, 4, 0.5, {0, 2.25, 4.5, 8.5, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rowNeedles(c.x0, c.x1, c.L, c.offset), c.expected);
  }
  // Jitter only moves grid points forward, and the same row jitters the same way.
  const auto a = rowNeedles(0, 30, 4, 0, RowJitter{3, 1});
  EXPECT_EQ(a, rowNeedles(0, 30, 4, 0, RowJitter{3, 1}));
  EXPECT_NE(a, rowNeedles(0, 30, 4, 0, RowJitter{4, 1}));
  EXPECT_EQ(a.front(), 0);
  EXPECT_EQ(a.back(), 30);
}

TEST(Rows, SectionsFollowUnbrokenRows) {
  // A U: rows below the notch are one segment, rows beside it two.
  const Rings u = {{{0, 0}, {30, 0}, {30, 20}, {20, 20}, {20, 5}, {10, 5}, {10, 20}, {0, 20}}};
  const auto sections = rowSections(scanRows(u, boundsOf(u), 1));
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0].segs.size(), 5u);   // y 0.5 .. 4.5
  EXPECT_EQ(sections[1].segs.size(), 15u);  // the left arm
  EXPECT_EQ(sections[2].segs.size(), 15u);  // the right arm
}

TEST(Rows, RowFillStaysInsideAndDoesNotLinkAcrossAGap) {
  const Rings u = {{{0, 0}, {30, 0}, {30, 20}, {20, 20}, {20, 5}, {10, 5}, {10, 20}, {0, 20}}};
  RowFillParams p;
  p.spacingMm = 1;
  p.stitchMm = 3;
  const std::vector<Line> runs = rowFill(u, p);
  ASSERT_GE(runs.size(), 2u);  // the arms cannot be joined straight across the notch
  const geometry::RegionIndex index(u);
  for (const Line& run : runs) {
    for (std::size_t i = 1; i < run.size(); ++i) {
      EXPECT_TRUE(insideSegment(run[i - 1], run[i], index, 0.1)) << run[i - 1].x << "," << run[i - 1].y;
    }
  }
  // A link straight across the notch leaves the shape.
  EXPECT_FALSE(insideSegment({5, 15}, {25, 15}, index));
  EXPECT_TRUE(insideSegment({5, 2}, {25, 2}, index));
}

TEST(Rows, OffsetRules) {
  OffsetRule stagger;
  EXPECT_DOUBLE_EQ(stagger.offset(6, 4), 2);
  OffsetRule half{OffsetRule::Kind::Half};
  EXPECT_DOUBLE_EQ(half.offset(3, 4), 2);
  OffsetRule triangle{OffsetRule::Kind::Triangle, 0, 0.5, 0, 4};  // period of 8 rows
  EXPECT_DOUBLE_EQ(triangle.offset(2, 4), 2);
  EXPECT_DOUBLE_EQ(triangle.offset(6, 4), 2);
  OffsetRule random{OffsetRule::Kind::Random, 2};
  EXPECT_DOUBLE_EQ(random.jitterMm(), 0.5);
  const double diagonal = OffsetRule{OffsetRule::Kind::Diagonal, 0, 1, 135, 0}.offset(1, 4);
  EXPECT_GE(diagonal, 0);
  EXPECT_LT(diagonal, 4);
  EXPECT_GE(rowHash(0, 0), 0);
  EXPECT_LT(rowHash(0, 0), 1);
}

}  // namespace
}  // namespace engine::stitch
