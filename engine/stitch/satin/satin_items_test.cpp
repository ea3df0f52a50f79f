/*
 * Checks satin objects through the compile entry points rather than the generator alone. The tests
 * cover the item order of a foam satin, the lead-in from a planned needle position, the effect of
 * a neighbour's line on caps and cache keys, and the job that reports which style each path gets.
 * Small builders supply the objects; each test compiles them and compares points, keys or replies.
 */
#include <gtest/gtest.h>

#include "engine/compile/job_dispatch.h"
#include "engine/compile/object_compile.h"
#include "engine/model/snap.h"
#include "engine/stitch/satin/satin_free_ends.h"
#include "engine/stitch/satin/satin_items.h"
#include "engine/stitch/satin/satin_test_shapes.h"

namespace engine::stitch::satin {
namespace {

using compile::Items;
using compile::PlannedStart;
using geometry::Point;
using nlohmann::json;

// The mode is written into the parameters last, so it holds whatever a test passes in.
model::DesignObject satinObject(const std::string& id, const model::Path& path, json params) {
  model::DesignObject o;
  o.id = id;
  o.name = "Object " + id;
  o.colorId = "red";
  o.mode = "satin";
  o.path = path;
  params["mode"] = "satin";
  o.params = params;
  return o;
}

// An outer rectangle with a hole 3 mm in from each side, leaving a frame whose walls match the 3
// mm satin width used below.
model::Path frame(double length) { return {{testing::rect(0, 0, length, 10), testing::rect(3, 3, length - 6, 4)}}; }

TEST(SatinItems, FoamSewsOutlineThenStopsBeforeTheCover) {
  const model::DesignObject o =
      satinObject("f", testing::openLine({{0, 0}, {20, 0}}), {{"widthMm", 4}, {"foam", true}, {"underlay", "zigzag"}});
  auto items = compile::compileObjectRuns(o, model::defaultSnap(), nullptr, {});
  ASSERT_TRUE(items);
  // One outline for the single sub-path, one stop and one cover run. The requested zigzag must not
  // show up as a fourth item.
  ASSERT_EQ(items->size(), 3u);
  EXPECT_TRUE((*items)[0].isRun());
  EXPECT_EQ((*items)[0].points.front(), (Point{0, 0}));
  EXPECT_EQ((*items)[0].points.back(), (Point{20, 0}));
  ASSERT_TRUE((*items)[1].isStop());
  EXPECT_EQ((*items)[1].messageKey, "satin.foamStop");
  // Half of the 4 mm width puts the cover's first needle point 2 mm to the side of the line.
  EXPECT_EQ((*items)[2].points.front(), (Point{0, -2}));  // the bar, no underlay
}

// A rail-style satin after another object reaches its first stitch from
// near the needle inside its shape, unless that way is longer than 60 mm.
TEST(SatinItems, LeadInFromTheNeedleUpTo60Millimetres) {
  const model::DesignObject o =
      satinObject("o", frame(120), {{"widthMm", 3}, {"spacingMm", 0.4}, {"underlay", "none"}});
  auto alone = compile::compileObjectRuns(o, model::defaultSnap(), nullptr, {});
  ASSERT_TRUE(alone);
  const Point first = alone->front().points.front();
  // Pins the unplanned start near the corner at the origin, which makes the needle's x roughly the
  // length of the way back to it.
  ASSERT_LT(geometry::distance(first, {0, 0}), 3);
  struct Case {
    Point needle;
    bool leadIn;
  };
  // Both needles sit 1 mm outside the frame, within the 8 mm trim distance, so an entry point can
  // be found. Only the length differs: about 30 mm is accepted, about 100 mm exceeds the limit of
  // 60.
  for (const Case& c : {Case{{30, -1}, true}, Case{{100, -1}, false}}) {
    SCOPED_TRACE(c.needle.x);
    PlannedStart planned{.startNear = c.needle, .trimMm = 8};
    auto items = compile::compileObjectRuns(o, model::defaultSnap(), &planned, {});
    ASSERT_TRUE(items);
    const Point start = items->front().points.front();
    if (c.leadIn) {
      EXPECT_LT(geometry::distance(start, c.needle), 3);
      for (std::size_t i = 1; i < items->front().points.size(); ++i) {
        EXPECT_LE(geometry::distance(items->front().points[i - 1], items->front().points[i]), 8 + 1e-9);
      }
    } else {
      // A refused lead-in must leave the start exactly where it was without a plan.
      EXPECT_NEAR(start.x, first.x, 1e-9);
      EXPECT_NEAR(start.y, first.y, 1e-9);
    }
  }
}

TEST(SatinItems, NeighbourLineChangesTheKeyOfAnAutoCappedSatin) {
  std::vector<model::DesignObject> objects = {
      satinObject("s", testing::openLine({{0, 0}, {20, 0}}), {{"cap", "auto"}}),
      satinObject("n", testing::openLine({{20.5, -5}, {20.5, 5}}), {{"cap", "none"}})};
  // The key's free-end line.
  const auto keyOf = [&](const model::DesignObject& o) {
    // Rebuilt on each call because the test moves the neighbour in between, and ends built earlier
    // would still hold the old line.
    const SatinFreeEnds ends = satinFreeEnds(objects);
    std::string key = compile::compileKey(o, model::defaultSnap(), nullptr, &ends);
    // Cuts off the first eight lines of the key so that the ninth is returned; adding or removing
    // a key line before it means changing this count.
    for (int line = 0; line < 8; ++line) key = key.substr(key.find('\n') + 1);
    return key.substr(0, key.find('\n'));
  };
  const std::string before = keyOf(objects[0]), neighbourBefore = keyOf(objects[1]);
  const auto capped = [&] {
    const SatinFreeEnds ends = satinFreeEnds(objects);
    auto items = compile::compileObjectRuns(objects[0], model::defaultSnap(), nullptr, {}, &ends);
    return items->front().points.back().x;
  };
  // The neighbour at x = 20.5 is 0.5 mm from the end at x = 20, inside even the smallest reach of
  // 0.8 mm.
  EXPECT_LT(capped(), 20.01);  // the touching end has no cap
  // Now the line is 10 mm away, so the end counts as free and its cap carries the stitches beyond
  // x = 20.5.
  objects[1].path = testing::openLine({{30, -5}, {30, 5}});
  EXPECT_NE(keyOf(objects[0]), before);
  EXPECT_EQ(keyOf(objects[1]), "-");  // its own cap is not "auto"
  EXPECT_EQ(neighbourBefore, "-");
  EXPECT_GT(capped(), 20.5);
}

TEST(SatinItems, SatinStylesJobAnswersEachPath) {
  const json square = model::pathToJson({{testing::rect(0, 0, 20, 20)}});
  const json ring = model::pathToJson({{testing::polyline(testing::circle({10, 10}, 10), true),
                                        testing::polyline(testing::circle({10, 10}, 7), true)}});
  const json letter = model::pathToJson(testing::letterT());
  const compile::JobReply r = compile::dispatchJob({{"kind", "satin-styles"},
                                                    {"paths",
                                                     {{{"path", square}},
                                                      {{"path", ring}, {"style", "auto"}},
                                                      {{"path", letter}},
                                                      {{"path", letter}, {"style", "contour"}}}}});
  ASSERT_TRUE(r.ok) << r.error;
  // Answers follow the order of the paths. The letter appears twice to show that a requested style
  // overrides the automatic choice.
  EXPECT_EQ(r.result, json({"contour", "rails", "centerline", "contour"}));
  // A number where the list of paths belongs must give a failed reply.
  EXPECT_FALSE(compile::dispatchJob({{"kind", "satin-styles"}, {"paths", 3}}).ok);
}

}  // namespace
}  // namespace engine::stitch::satin
