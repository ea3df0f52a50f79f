/*
 * Sends JSON requests through runRedworkJob and checks the replies: the figures and jumps of a
 * preview, the events of run and bake for the same objects, and the error, stage and object index
 * of requests that fail.
 */
#include "engine/stitch/redwork/redwork_job.h"

#include <gtest/gtest.h>

#include "engine/compile/test_projects.h"

namespace engine::stitch::redwork {
namespace {

using compile::testing::runningObject;
using compile::testing::XY;
using nlohmann::json;

// A closed square with 10 mm sides, so once round is 40 mm and the redwork route is 80 mm.
json redworkSquare(const std::string& id) {
  return runningObject(id, "red", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, {{"route", "redwork"}});
}

TEST(RedworkJob, PreviewCountsRoutesPerPath) {
  // Two lines on one axis whose facing ends lie 0.8 mm apart: a gap of 1 bridges them, a gap of 0
  // does not.
  const json twoLines = {
      {"subpaths",
       {{{"closed", false}, {"anchors", {compile::testing::anchor(0, 0), compile::testing::anchor(10, 0)}}},
        {{"closed", false}, {"anchors", {compile::testing::anchor(10.8, 0), compile::testing::anchor(20, 0)}}}}}};
  const compile::JobReply r = runRedworkJob({{"kind", "preview"}, {"paths", {twoLines, twoLines}}, {"gapMm", 1}});
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.result.size(), 2u);
  EXPECT_EQ(r.result[0]["componentCount"], 1);
  EXPECT_EQ(r.result[0]["jumpCount"], 0);
  EXPECT_EQ(r.result[0]["connectors"].size(), 1u);
  // 10 + 9.2 mm of drawn line; the 0.8 mm connector is not part of the drawing.
  EXPECT_NEAR(r.result[0]["sourceLengthMm"].get<double>(), 19.2, 1e-9);
  // The connector is sewn both ways like the rest: 2 * (19.2 + 0.8) = 40.
  EXPECT_NEAR(r.result[0]["routeLengthMm"].get<double>(), 40, 1e-9);
  EXPECT_TRUE(r.result[0]["jumps"].empty());
  // Without the bridge the two lines are two routes, joined by one jump from the first's end to the second's start.
  const compile::JobReply apart = runRedworkJob({{"kind", "preview"}, {"paths", {twoLines}}, {"gapMm", 0}});
  ASSERT_TRUE(apart.ok) << apart.error;
  const json& jumps = apart.result[0]["jumps"];
  ASSERT_EQ(jumps.size(), 1u);
  EXPECT_EQ(apart.result[0]["jumpCount"], 1);
  // The first route ends where it began, so the jump leaves from that route's own start point.
  EXPECT_EQ(jumps[0][0], apart.result[0]["starts"][0]);
  EXPECT_EQ(jumps[0][1], apart.result[0]["starts"][1]);
}

TEST(RedworkJob, RunAndBakeSewEachObjectAlone) {
  const json objects = {redworkSquare("a"), runningObject("b", "red", {{0, 20}, {30, 20}})};
  const compile::JobReply run = runRedworkJob({{"kind", "run"}, {"snap", json::object()}, {"objects", objects}});
  ASSERT_TRUE(run.ok) << run.error;
  ASSERT_EQ(run.result.size(), 2u);
  // The redwork square goes round twice and comes back to its start.
  const json& square = run.result[0];
  std::size_t stitches = 0;
  for (const json& e : square) {
    EXPECT_NE(e["cmd"], "end");
    EXPECT_NE(e["cmd"], "colorChange");
    stitches += e["cmd"] == "stitch";
  }
  // 32 stitches over the 80 mm of two rounds average 2.5 mm; a single round would need stitches of
  // 1.25 mm to reach that count.
  EXPECT_GE(stitches, 32u);
  EXPECT_NEAR(square.back()["x"].get<double>(), square.front()["x"].get<double>(), 1e-9);

  const compile::JobReply bake = runRedworkJob({{"kind", "bake"}, {"snap", json::object()}, {"objects", objects}});
  ASSERT_TRUE(bake.ok) << bake.error;
  ASSERT_EQ(bake.result.size(), 2u);
  // Just the stitches are carried over from the compiled design, so its statistics and thread
  // order stay at their defaults.
  EXPECT_EQ(bake.result[0]["meta"]["stats"]["stitchCount"], 0);
  EXPECT_TRUE(bake.result[0]["meta"]["threadOrder"].empty());
  EXPECT_FALSE(bake.arrays.all().empty());
}

TEST(RedworkJob, FailuresAnswerWithTheirObject) {
  struct Case {
    const char* name;
    json request;
    // Null where the stage is not checked, because the error comes from the compile and not from
    // reading the request.
    const char* stage;
    int objectIndex;  // -1: none
  };
  // A quilt needs closed shapes.
  json openQuilt = runningObject("q", "red", {{0, 0}, {10, 0}});
  // The object reads well as JSON and fails later, when it is compiled. It stands second in its
  // request, so the expected index 1 also shows that counting starts at 0.
  openQuilt["params"]["mode"] = "quilt";
  const Case cases[] = {
      {"no kind", json::object(), "validation", -1},
      {"unknown kind", {{"kind", "draw"}}, "validation", -1},
      {"paths not a list", {{"kind", "preview"}, {"paths", 3}}, "validation", -1},
      {"object not an object", {{"kind", "bake"}, {"objects", {7}}}, "validation", -1},
      {"second object fails", {{"kind", "run"}, {"objects", {redworkSquare("a"), openQuilt}}}, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const compile::JobReply r = runRedworkJob(c.request);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    if (c.stage) EXPECT_EQ(r.diagnostic["stage"], c.stage);
    // A negative index skips this check.
    if (c.objectIndex >= 0) EXPECT_EQ(r.diagnostic["objectIndex"], c.objectIndex);
  }
}

}  // namespace
}  // namespace engine::stitch::redwork
