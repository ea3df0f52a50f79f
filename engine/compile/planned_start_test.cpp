#include "engine/compile/planned_start.h"

#include <gtest/gtest.h>

#include "engine/compile/object_compile.h"
#include "engine/compile/run_caches.h"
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
  planned.trimMm = 20;                          // without trims at stake the shorter travel wins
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
  EXPECT_EQ(prototype->object.path.subpaths[0].anchors[0].p, (Point{0, 0}));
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

// A placed satin copy is generated in its source's frame but decides its
// "auto" caps where it lies: an end that meets another line there gets no
// cap, as an unplaced twin in its place would; lines by its source's ends
// do not count, nor does the copy's own line.
TEST(ObjectCompile, PlacedSatinCopiesTestTheirFreeEndsWhereTheyLie) {
  const json satin = {{"mode", "satin"}, {"widthMm", 2}, {"cap", "auto"}};
  json source = testing::line("src", "red", {0, 0}, {20, 0});
  source["params"] = satin;
  json copy = testing::line("copy", "red", {0, 30}, {20, 30});
  copy["params"] = satin;
  json twin = copy;
  copy["symmetry"] = {{"linkId", "L"}, {"sourceId", "src"}, {"variant", 1}};
  copy["stitchPlacement"] = {1, 0, 0, 1, 0, 30};
  const struct {
    const char* name;
    json neighbour;
  } cases[] = {
      {"a line by the source's end", testing::line("n", "red", {21, -5}, {21, 5})},
      {"a line by the copy's end", testing::line("n", "red", {21, 25}, {21, 35})},
  };
  std::vector<std::vector<Point>> sewn;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runCaches().clear();
    const auto runsOf = [&](const json& object) {
      const auto objects = *model::projectFromJson(testing::project({source, object, c.neighbour}));
      const stitch::satin::SatinFreeEnds ends = stitch::satin::satinFreeEnds(objects.objects);
      auto items = compileObjectRuns(objects.objects[1], model::defaultSnap(), nullptr, {}, &ends);
      EXPECT_TRUE(items.ok());
      std::vector<Point> points;
      if (items.ok())
        for (const PlanItem& i : *items) points.insert(points.end(), i.points.begin(), i.points.end());
      return points;
    };
    const std::vector<Point> placed = runsOf(copy), unplaced = runsOf(twin);
    ASSERT_EQ(placed.size(), unplaced.size());
    ASSERT_FALSE(placed.empty());
    for (std::size_t i = 0; i < placed.size(); ++i) {
      EXPECT_NEAR(placed[i].x, unplaced[i].x, 1e-9) << i;
      EXPECT_NEAR(placed[i].y, unplaced[i].y, 1e-9) << i;
    }
    sewn.push_back(placed);
  }
  EXPECT_NE(sewn[0], sewn[1]);  // the touched end lost its cap
}

}  // namespace
}  // namespace engine::compile
