#include "engine/compile/planned_start.h"

#include <gtest/gtest.h>

#include "engine/compile/object_compile.h"
#include "engine/compile/test_projects.h"
#include "engine/model/defaults.h"

namespace engine::compile {
namespace {

TEST(OrientRuns, PrefersTheReversalThatAvoidsATrim) {
  // The needle is at (0, 0). Sewn as drawn, run 1 travels 1 + 8.5 mm, but
  // the 8.5 mm to run 2 are above the trim threshold; reversed it travels
  // 7 + 6 mm without a trim. Distance alone would keep it as drawn.
  const std::vector<OrientRun> runs = {
      {{{0, 1}, {0, 7}}, true, {}, false, false, ""},
      {{{6, 1}, {9, 1}}, false, {}, false, false, ""},
  };
  PlannedStart planned;
  planned.startNear = Point{0, 0};
  planned.trimMm = 8;
  const auto chosen = orientRuns(runs, planned);
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[0].front(), (Point{0, 7}));
  EXPECT_EQ(chosen[0].back(), (Point{0, 1}));
  EXPECT_EQ(chosen[1].front(), (Point{6, 1}));  // not reversible: as drawn
  planned.trimMm = 20;  // without trims at stake the shorter travel wins
  EXPECT_EQ(orientRuns(runs, planned)[0].front(), (Point{0, 1}));
}

TEST(OrientRuns, EqualCostsKeepTheDrawnOrientation) {
  const std::vector<OrientRun> runs = {{{{0, 0}, {10, 0}}, true, {}, false, false, ""}};
  PlannedStart planned;  // no start, no end: every candidate costs nothing
  EXPECT_EQ(orientRuns(runs, planned)[0].front(), (Point{0, 0}));
}

TEST(OrientRuns, OpensRingsAtTheSeamNearestTheNeedle) {
  const std::vector<Point> ring = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  EXPECT_EQ(openRingAt(ring, 2), (std::vector<Point>{{10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}}));
  std::vector<OrientRun> runs = {{ring, true, {0, 1, 2, 3, 4}, false, false, ""}};
  PlannedStart planned;
  planned.startNear = Point{11, 11};
  EXPECT_EQ(orientRuns(runs, planned)[0].front(), (Point{10, 10}));
  runs[0].seams.clear();  // a ring without seams stays as drawn
  EXPECT_EQ(orientRuns(runs, planned)[0].front(), (Point{0, 0}));
}

TEST(RotateToPlannedStart, BeanRingsOpenOnlyAtEveryThirdPoint) {
  using testing::runningObject;
  // A ring of 12 points; the needle sits at point 4, which is no bean seam:
  // the ring opens at 3 (nearer than 6).
  std::vector<testing::XY> pts;
  for (int k = 0; k < 12; ++k) pts.push_back({k < 6 ? k * 2.0 : (11 - k) * 2.0, k < 6 ? 0.0 : 5.0});
  auto object = model::designObjectFromJson(runningObject("r", "red", pts, true, {{"bean", true}}));
  ASSERT_TRUE(object.ok());
  std::vector<Point> ring;
  for (const auto& p : pts) ring.push_back({p.x, p.y});
  ring.push_back(ring.front());
  Items items = {PlanItem::run(ring)};
  items[0].orient = "ring";
  PlannedStart planned;
  planned.startNear = Point{8, -1};
  rotateToPlannedStart(*object, items, &planned);
  EXPECT_EQ(items[0].points.front(), (Point{6, 0}));
  EXPECT_TRUE(items[0].orient.empty());
}

TEST(RotateToPlannedStart, LeavesLockedStartsAsDrawn) {
  json j = testing::line("a", "red", {0, 0}, {10, 0});
  j["startLocked"] = true;
  auto object = model::designObjectFromJson(j);
  ASSERT_TRUE(object.ok());
  Items items = {PlanItem::run({{0, 0}, {10, 0}})};
  PlannedStart planned;
  planned.startNear = Point{10, 0};
  rotateToPlannedStart(*object, items, &planned);
  EXPECT_EQ(items[0].points.front(), (Point{0, 0}));
}

TEST(ObjectCompile, ClosedLinesAreRingsUnlessTheStartIsLocked) {
  json j = testing::square("s", "red", {0, 0}, 10);
  auto object = model::designObjectFromJson(j);
  ASSERT_TRUE(object.ok());
  auto items = compileObjectRuns(*object, model::defaultSnap(), nullptr, {});
  ASSERT_TRUE(items.ok());
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ((*items)[0].orient, "ring");
  object->startLocked = true;
  items = compileObjectRuns(*object, model::defaultSnap(), nullptr, {});
  ASSERT_TRUE(items.ok());
  EXPECT_EQ((*items)[0].orient, "");
}

TEST(ObjectCompile, StopAfterIsNotDoubled) {
  json j = testing::line("a", "red", {0, 0}, {10, 0});
  j["stopAfter"] = true;
  auto object = model::designObjectFromJson(j);
  ASSERT_TRUE(object.ok());
  auto items = compileObjectRuns(*object, model::defaultSnap(), nullptr, {});
  ASSERT_TRUE(items.ok());
  ASSERT_EQ(items->size(), 2u);
  EXPECT_TRUE((*items)[1].isStop());
  // Compiling again (a cache hit) adds the stop once again, not twice.
  items = compileObjectRuns(*object, model::defaultSnap(), nullptr, {});
  EXPECT_EQ(items->size(), 2u);
}

TEST(ObjectCompile, PlacedObjectsCompileTheirPrototypeAndMapTheRuns) {
  // The prototype is the line moved back by the placement: (0,0)-(10,0).
  json j = testing::line("a", "red", {5, 3}, {15, 3});
  j["stitchPlacement"] = {1, 0, 0, 1, 5, 3};
  auto object = model::designObjectFromJson(j);
  ASSERT_TRUE(object.ok());
  auto prototype = placementPrototype(*object);
  ASSERT_TRUE(prototype.ok());
  EXPECT_EQ(prototype->path.subpaths[0].anchors[0].p, (Point{0, 0}));
  auto items = compileObjectRuns(*object, model::defaultSnap(), nullptr, {});
  ASSERT_TRUE(items.ok());
  EXPECT_EQ((*items)[0].points.front(), (Point{5, 3}));
  EXPECT_EQ((*items)[0].points.back(), (Point{15, 3}));

  j["stitchPlacement"] = {1, 0, 0, 0, 0, 0};
  object = model::designObjectFromJson(j);
  auto singular = compileObjectRuns(*object, model::defaultSnap(), nullptr, {});
  ASSERT_FALSE(singular.ok());
  EXPECT_EQ(diagnosticOf(singular.error()).objectId, "a");
}

}  // namespace
}  // namespace engine::compile
