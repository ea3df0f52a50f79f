#include "engine/multihoop/registration_marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/geometry/flatten.h"
#include "engine/model/design.h"

namespace engine::multihoop {
namespace {

bool squareIn(const Frame& f, Point p, double h) {
  return p.x - h >= f.x - 1e-9 && p.x + h <= f.right() + 1e-9 && p.y - h >= f.y - 1e-9 && p.y + h <= f.bottom() + 1e-9;
}

TEST(RegistrationPoints, EveryMarkSquareLiesInBothFramesClearOfTheDesign) {
  // A 2 x 2 grid over a 300 x 300 mm design with a bar across the middle.
  const std::vector<Frame> frames = gridFrames({0, 0, 300, 300}, 200, 200, 20);
  const std::vector<Bounds> objects = {{50, 140, 250, 160}};
  const MarkPlacement placed = registrationPoints(frames, objects, {});
  EXPECT_TRUE(placed.unresolved.empty());
  EXPECT_TRUE(placed.tight.empty());
  ASSERT_GE(placed.points.size(), 4u);
  for (Point p : placed.points) {
    SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
    int holding = 0;
    for (const Frame& f : frames) holding += squareIn(f, p, 3) ? 1 : 0;
    EXPECT_GE(holding, 2);
    const double dx = std::max({50 - p.x, 0.0, p.x - 250}), dy = std::max({140 - p.y, 0.0, p.y - 160});
    EXPECT_GE(std::hypot(dx, dy), 3);  // clear of the bar
  }
  // The marks already placed count: planning again adds nothing.
  EXPECT_TRUE(registrationPoints(frames, objects, placed.points).points.empty());
}

TEST(RegistrationPoints, ShortOverlapsAreReported) {
  // Two frames that overlap by 8 mm over 10 mm of height: no room for two marks 40 mm apart.
  const std::vector<Frame> frames = {{0, 0, 100, 10, 0, 0, std::nullopt}, {92, 0, 100, 10, 1, 0, std::nullopt}};
  const MarkPlacement placed = registrationPoints(frames, {}, {});
  ASSERT_EQ(placed.points.size(), 2u);
  EXPECT_EQ(placed.tight, std::vector<int>{1});
  // Frames that do not overlap get none.
  const std::vector<Frame> apart = {{0, 0, 100, 100, 0, 0, std::nullopt}, {200, 0, 100, 100, 1, 0, std::nullopt}};
  EXPECT_EQ(registrationPoints(apart, {}, {}).unresolved, std::vector<int>{1});
  // One mark present: one more, at least 40 mm from it.
  const std::vector<Frame> two = gridFrames({-125, -75, 125, 75}, 200, 200, 12);
  const MarkPlacement one = registrationPoints(two, {}, {{0, -80}});
  ASSERT_EQ(one.points.size(), 1u);
  EXPECT_GE(std::abs(one.points[0].y + 80), 40);
}

TEST(SingleMarkPoint, OutsideTheDesignInTheOverlap) {
  const std::vector<Frame> frames = gridFrames({-125, -75, 125, 75}, 200, 200, 12);
  const Bounds design{-125, -75, 125, 75};
  const auto p = singleMarkPoint(frames, {}, design, 12);
  ASSERT_TRUE(p);
  EXPECT_DOUBLE_EQ(p->x, 0);
  EXPECT_DOUBLE_EQ(p->y, 80);
  // Taken: the other side; both taken: nudged inwards until free.
  EXPECT_DOUBLE_EQ(singleMarkPoint(frames, {{0, 80}}, design, 12)->y, -80);
  EXPECT_DOUBLE_EQ(singleMarkPoint(frames, {{0, 80}, {0, -80}}, design, 12)->y, 70);
  EXPECT_FALSE(singleMarkPoint({frames[0]}, {}, design, 12));
}

TEST(RegistrationMark, IsARunningCrossMarkedAsRegistration) {
  const json mark = registrationMark({10, 20}, "red", "m");
  auto o = model::designObjectFromJson(mark);
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->registration);
  EXPECT_EQ(o->name, "Passmarke");
  EXPECT_EQ(o->mode, "running");
  ASSERT_EQ(o->path.subpaths.size(), 1u);
  EXPECT_FALSE(o->path.subpaths[0].closed);
  const Bounds b = geometry::pathBounds(o->path);
  EXPECT_EQ((std::vector<double>{b.minX, b.minY, b.maxX, b.maxY}), (std::vector<double>{7, 17, 13, 23}));
}

}  // namespace
}  // namespace engine::multihoop
