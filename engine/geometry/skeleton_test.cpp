// Raster analyses, the skeleton, satin stroke helpers and the path mapper.
#include "engine/geometry/skeleton.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/geometry/affine.h"
#include "engine/geometry/path_mapper.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/raster.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/satin_stroke.h"

namespace engine::geometry {
namespace {

// The winding is the same for each call, so where two of these are nested, the inner one makes a
// hole by crossing parity and not by direction.
Ring rect(double x, double y, double w, double h) { return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}; }

TEST(Raster, MaskMatchesTheCrossingTestAndScalesDown) {
  // The first ring crosses itself at (5, 5) and leaves a left and a right triangle; the small
  // rectangle lies within the left one and so cuts a hole in it.
  const Rings rings = {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}, rect(2, 4, 1, 2)};
  const Raster r = rasterize(rings, 4);
  // 10 mm at 4 pixels per mm takes 40 pixels, so a larger width shows that there is a margin.
  ASSERT_GT(r.w, 40);
  for (int j = 0; j < r.h; ++j) {
    for (int i = 0; i < r.w; ++i) EXPECT_EQ(r.inside(i, j), pointInRings(r.centre(i, j), rings)) << i << "," << j;
  }
  EXPECT_FALSE(r.inside(0, 0));  // the margin
  // 1000 mm at 4 pixels per mm would need 4000 pixels; the width limit of 2048 forces a coarser
  // scale, which the raster reports in pxPerMm.
  const Raster big = rasterize({rect(0, 0, 1000, 10)}, 4);
  EXPECT_LE(big.w, 2048);
  EXPECT_LT(big.pxPerMm, 4);
}

TEST(DistanceField, ChamferDistanceToTheOutside) {
  const auto f = distanceField({rect(0, 0, 10, 4)}, 2);
  ASSERT_TRUE(f);
  double best = 0;
  for (double d : f->distance) best = std::max(best, d);
  EXPECT_NEAR(best, 4, 0.6);  // half the 8-pixel height
  // At 1 pixel per mm the shape is a hundredth of a pixel wide, and the result is empty instead of
  // a field of zeros.
  EXPECT_FALSE(distanceField({rect(0, 0, 0.01, 0.01)}, 1));
}

TEST(Skeleton, ARectangleIsOneBranchAlongItsLongAxis) {
  const auto branches = skeleton({rect(0, 0, 20, 2)});
  ASSERT_EQ(branches.size(), 1u);
  const SkeletonBranch& b = branches[0];
  EXPECT_FALSE(b.closed);
  ASSERT_EQ(b.points.size(), b.widths.size());
  const Bounds box = [&] {
    Bounds x;
    for (Point p : b.points) x.add(p);
    return x;
  }();
  EXPECT_LT(box.minX, 1);  // extended almost to the short ends
  EXPECT_GT(box.maxX, 19);
  EXPECT_NEAR(box.minY, 1, 0.2);
  EXPECT_NEAR(box.maxY, 1, 0.2);
  // The true width is 2 mm; the slack of 0.6 mm is a little over two pixels of 0.25 mm.
  for (double w : b.widths) EXPECT_LE(w, 2.6);
}

TEST(Skeleton, ACrossHasFourArmsAndARingIsClosed) {
  const Rings plus = {
      {{9, 0}, {11, 0}, {11, 9}, {20, 9}, {20, 11}, {11, 11}, {11, 20}, {9, 20}, {9, 11}, {0, 11}, {0, 9}, {9, 9}}};
  const auto arms = skeleton(plus);
  EXPECT_GE(arms.size(), 2u);
  double total = 0;
  for (const auto& b : arms) total += polylineLength(b.points, b.closed);
  // The two centre lines measure 20 mm each, 40 mm together; the bound leaves room for ends and
  // junctions that fall short.
  EXPECT_GT(total, 30);
  const auto ring = skeleton({rect(0, 0, 20, 20), rect(2, 2, 16, 16)});
  ASSERT_EQ(ring.size(), 1u);
  EXPECT_TRUE(ring[0].closed);
  // The centre line runs midway between squares of 20 and 16 mm, so it is a square of 18 mm with a
  // length of 4 x 18 = 72.
  EXPECT_NEAR(polylineLength(ring[0].points, true), 72, 4);
}

TEST(SatinCaps, ShapesOutlinesAndZigZags) {
  const CapShape round = capShape(1, 0);
  EXPECT_DOUBLE_EQ(round.length, 1);
  EXPECT_DOUBLE_EQ(round.bend, 1);
  const CapShape pointed = capShape(1, 0.5);
  // The first term is about 1.118 + 0.5 = 1.618, so the limit of 0.64 decides here.
  EXPECT_DOUBLE_EQ(pointed.length, std::min(std::sqrt(1.25) + 0.5, 0.64));
  const auto outline = capOutline({0, 0}, {1, 0}, {0, 1}, 1, round);
  ASSERT_EQ(outline.size(), 25u);  // 12 steps per quarter
  EXPECT_NEAR(outline.front().y, 1, 1e-12);
  EXPECT_NEAR(outline[12].x, 1, 1e-12);  // the tip
  EXPECT_NEAR(outline.back().y, -1, 1e-12);
  for (Point p : outline) EXPECT_NEAR(length(p), 1, 1e-9);  // bend 0: a half circle
  EXPECT_TRUE(zigzagCap({0, 0}, {1, 0}, {0, 1}, 0.02, round, 0.4).empty());
  EXPECT_EQ(zigzagCap({0, 0}, {1, 0}, {0, 1}, 0.3, capShape(0.3, 0), 0.4).size(), 1u);
  // From where the round cap is 0.5 mm off its axis (c = 0.968) to the tip: 0.063 mm.
  EXPECT_EQ(zigzagCap({0, 0}, {1, 0}, {0, 1}, 2, capShape(2, 0), 0.4).size(), 2u);
  // A spacing of 0.01 mm would fit more than six steps into the 0.063 mm.
  const auto zig = zigzagCap({0, 0}, {1, 0}, {0, 1}, 2, capShape(2, 0), 0.01);
  ASSERT_EQ(zig.size(), 3u);  // steps of at least 0.05 mm
  EXPECT_NEAR(std::fabs(zig.front().y), 0.5, 1e-6);
  EXPECT_LT(zig[0].y * zig[1].y, 0);  // alternating sides
}

TEST(PathPointMapper, FindsTheAffineOrNothing) {
  const auto corner = [](double x, double y) { return model::Anchor{{x, y}, std::nullopt, std::nullopt, false}; };
  model::Path a{{{{corner(0, 0), corner(4, 0), corner(4, 2)}, true}}};
  // The handles matter for the failing case below: some affine fits three corners wherever they
  // are moved, but these two extra points must fit the same one.
  a.subpaths[0].anchors[1].hOut = Point{5, 1};
  a.subpaths[0].anchors[2].hIn = Point{5, 1.5};
  const Affine m = composeAffine(translation(3, -2), rotation(30, {1, 1}));
  model::Path b = a;
  for (auto& an : b.subpaths[0].anchors) {
    an.p = applyAffine(m, an.p);
    if (an.hIn) an.hIn = applyAffine(m, *an.hIn);
    if (an.hOut) an.hOut = applyAffine(m, *an.hOut);
  }
  const auto found = pathPointMapper(a, b);
  ASSERT_TRUE(found);
  // (7, 7) is not a point of the path, so agreement here checks the map itself and not just the
  // matched anchors.
  const Point q = applyAffine(*found, {7, 7});
  EXPECT_NEAR(distance(q, applyAffine(m, {7, 7})), 0, 1e-9);
  b.subpaths[0].anchors[0].p.x += 0.01;
  EXPECT_FALSE(pathPointMapper(a, b));
  model::Path c = a;
  // With a handle present in one path and absent in the other, the points no longer pair up,
  // though the anchors are equal.
  c.subpaths[0].anchors[1].hOut.reset();
  EXPECT_FALSE(pathPointMapper(a, c));
}

}  // namespace
}  // namespace engine::geometry
