/*
 * Tests the instance sets, preview runs, thread heat and the jobs that answer them. Designs are
 * built as project JSON and parsed into objects, then passed to the functions directly or sent
 * through dispatchJob as a payload. The run caches are shared state: tests that count their
 * entries clear them first. Several tests compare a preview with the runs the compile makes for
 * the same object, point for point.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/checks/check_jobs.h"
#include "engine/checks/instances.h"
#include "engine/checks/thread_heat.h"
#include "engine/compile/job_dispatch.h"
#include "engine/compile/object_compile.h"
#include "engine/compile/run_caches.h"
#include "engine/compile/test_projects.h"
#include "engine/model/snap.h"
#include "engine/stitch/satin/satin_free_ends.h"

namespace engine::checks {
namespace {

using compile::testing::line;
using compile::testing::project;
using compile::testing::square;
using plan::Command;

// Dereferences the parse result unchecked, so a malformed object in a test's JSON is a mistake of
// the test itself.
std::vector<model::DesignObject> objectsOf(const json& p) {
  std::vector<model::DesignObject> objects;
  for (const json& j : p["objects"]) objects.push_back(*model::designObjectFromJson(j));
  return objects;
}

// The grey entry is a short hex on purpose: it turns into 0.5 per channel, which lets a test read
// the row brightness from the colour.
const HexOf kHexes = {{"red", "#ff0000"}, {"blue", "#0000ff"}, {"grey", "#abc"}};

TEST(Instances, DepthSlicesStayInsideTheRangeAndFollowStitchingOrder) {
  json p = project({square("a", "red", {0, 0}, 10), line("b", "blue", {0, 20}, {30, 20}),
                    line("hidden", "red", {0, 30}, {10, 30}), line("c", "grey", {0, 40}, {20, 40})});
  // Hiding the third of four objects checks that slices are shared out among the visible ones: the
  // divisor below is 3, not 4.
  p["objects"][2]["visible"] = false;
  auto set = buildInstances(objectsOf(p), model::defaultSnap(), kHexes);
  ASSERT_TRUE(set) << set.error().message;
  ASSERT_EQ(set->ranges.size(), 3u);  // the hidden object is left out
  EXPECT_EQ(set->ranges[0].objectId, "a");
  EXPECT_EQ(set->ranges[2].objectId, "c");
  EXPECT_EQ(set->ranges[1].start, set->ranges[0].count);
  EXPECT_EQ(set->count, set->ranges[2].start + set->ranges[2].count);
  EXPECT_EQ(set->segs.size(), set->count * 4);
  EXPECT_EQ(set->cols.size(), set->count * 3);
  EXPECT_FLOAT_EQ(set->depth.front(), 0.07f);
  // Strictly rising across object borders as well, so a later segment lies above an earlier one.
  for (std::size_t i = 1; i < set->count; ++i) EXPECT_GT(set->depth[i], set->depth[i - 1]) << i;
  EXPECT_LE(set->depth.back(), 0.93f);
  // Object 1 starts its own slice: 0.07 + 1 * 0.86 / 3.
  EXPECT_FLOAT_EQ(set->depth[set->ranges[1].start], float(0.07 + 0.86 / 3));
}

TEST(Instances, ColoursCarryTheRowBrightnessAndShortHexIsGrey) {
  const struct {
    const char* name;
    std::string hex;
    std::array<double, 3> rgb;
  } cases[] = {
      {"six digits", "#ff8000", {1, 128 / 255.0, 0}},
      {"short hex", "#abc", {0.5, 0.5, 0.5}},
      {"not hex", "#gg0000", {0.5, 0.5, 0.5}},
      {"empty", "", {0.5, 0.5, 0.5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Compared exactly: 0x80 is 128, which gives 128 / 255 for the green channel.
    EXPECT_EQ(threadRgb(c.hex), c.rgb);
  }
  // Horizontal rows 0.1 mm apart differ in brightness by the sine of their offset.
  EXPECT_DOUBLE_EQ(rowBrightness({0, 0}, {10, 0}), 1 + 0.05 * std::sin(1.7));
  EXPECT_NEAR(rowBrightness({0, 1}, {10, 1}), 1 + 0.05 * std::sin(0.9 + 1.7), 1e-15);
  auto set = buildInstances(objectsOf(project({line("g", "grey", {0, 2}, {5, 2})})), model::defaultSnap(), kHexes);
  ASSERT_TRUE(set && set->count > 0);
  // Equal channels show that the brightness scales the whole colour and does not shift its hue.
  EXPECT_FLOAT_EQ(set->cols[0], set->cols[1]);
  EXPECT_FLOAT_EQ(set->cols[1], set->cols[2]);
  // At y = 2 the phase is 0.9 * 2 + 1.7 = 3.5, whose sine is about -0.351, so the grey drops from
  // 0.5 to about 0.491.
  EXPECT_FLOAT_EQ(set->cols[0], float(0.5 * (1 + 0.05 * std::sin(0.9 * 2 + 1.7))));
  // Red at full strength stays clamped to 1 however bright the row.
  auto red = buildInstances(objectsOf(project({line("r", "red", {0, 0}, {5, 0})})), model::defaultSnap(), kHexes);
  // At y = 0 the brightness is about 1.05, so the red channel would pass 1 without the clamp.
  for (std::size_t i = 0; i < red->count; ++i) EXPECT_LE(red->cols[3 * i], 1.0f);
}

TEST(Instances, RangesCoverEverySegmentOnce) {
  json p = project(
      {square("a", "red", {0, 0}, 10), line("b", "blue", {0, 20}, {30, 20}), line("c", "red", {0, 40}, {20, 40})});
  auto set = buildInstances(objectsOf(p), model::defaultSnap(), kHexes);
  ASSERT_TRUE(set);
  // The start expected of the next range: the sum of the counts so far. A gap or an overlap
  // between ranges breaks the equality.
  std::size_t next = 0;
  for (const InstanceRange& r : set->ranges) {
    EXPECT_EQ(r.start, next) << r.objectId;
    EXPECT_GT(r.count, 0u) << r.objectId;
    next += r.count;
  }
  EXPECT_EQ(next, set->count);
}

TEST(PreviewRuns, EveryModeAndAFailingGeneratorEmptiesOnlyItsObject) {
  // Works on its own copy of the object, so the shared shape stays unchanged between the cases.
  const auto withMode = [](json o, const json& params) {
    for (const auto& [k, v] : params.items()) o["params"][k] = v;
    return o;
  };
  const json shape = square("x", "red", {0, 0}, 12);
  const struct {
    const char* mode;
    json object;
    bool sews;
  } cases[] = {
      {"running", line("x", "red", {0, 0}, {20, 0}), true},
      {"fill", withMode(shape, {{"mode", "fill"}}), true},
      {"satin", withMode(line("x", "red", {0, 0}, {20, 0}), {{"mode", "satin"}, {"widthMm", 3}}), true},
      {"manual", withMode(line("x", "red", {0, 0}, {20, 0}), {{"mode", "manual"}}), true},
      {"applique", withMode(shape, {{"mode", "applique"}}), true},
      {"quilt", withMode(shape, {{"mode", "quilt"}, {"pattern", "lines"}, {"sizeMm", 4}, {"frame", true}}), true},
      {"none", withMode(shape, {{"mode", "none"}}), false},
      // A quilt needs a closed shape: its generator fails, the preview shows nothing.
      {"failing quilt", withMode(line("x", "red", {0, 0}, {20, 0}), {{"mode", "quilt"}, {"pattern", "lines"}}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const auto object = *model::designObjectFromJson(c.object);
    auto runs = previewRuns(object, {}, nullptr, model::defaultSnap(), kHexes);
    // A failing generator is still a success here, with an empty list of runs; the error does not
    // reach the caller.
    ASSERT_TRUE(runs) << runs.error().message;
    EXPECT_EQ(!runs->empty(), c.sews);
    for (const ColoredRun& r : *runs) EXPECT_EQ(r.hex, "#ff0000");
  }
  // Beside a failing object the others keep their segments.
  json failing = cases[7].object;
  failing["id"] = "bad";
  auto set = buildInstances(
      objectsOf(project({line("a", "red", {0, 0}, {10, 0}), failing, line("b", "red", {0, 5}, {10, 5})})),
      model::defaultSnap(), kHexes);
  ASSERT_TRUE(set);
  ASSERT_EQ(set->ranges.size(), 3u);
  EXPECT_GT(set->ranges[0].count, 0u);
  // The failing object keeps its range with a count of 0, unlike a hidden object, which gets no
  // range at all.
  EXPECT_EQ(set->ranges[1].count, 0u);
  EXPECT_GT(set->ranges[2].count, 0u);
}

TEST(PreviewRuns, PlacedCopiesShareTheirPrototypesRuns) {
  // The cache sizes checked below count from empty.
  compile::runCaches().clear();
  json a = line("a", "red", {10, 0}, {25, 0}), b = a;
  // The two copies agree in link, source and variant, and differ in id, path and placement.
  a["symmetry"] = b["symmetry"] = {{"linkId", "L"}, {"sourceId", "src"}, {"variant", 0}};
  b["id"] = "b";
  // The path of b is that of a after the half turn: 10 becomes -10 and 25 becomes -25. Path and
  // placement have to describe the same move.
  b["path"]["subpaths"][0]["anchors"] = {compile::testing::anchor(-10, 0), compile::testing::anchor(-25, 0)};
  b["stitchPlacement"] = {-1, 0, 0, -1, 0, 0};  // a half turn about the origin
  a["stitchPlacement"] = {1, 0, 0, 1, 0, 0};
  const auto objects = objectsOf(project({a, b}));
  const model::Snap snap = model::defaultSnap();
  auto runsA = previewRuns(objects[0], {}, nullptr, snap, kHexes);
  auto runsB = previewRuns(objects[1], {}, nullptr, snap, kHexes);
  ASSERT_TRUE(runsA && runsB && !runsA->empty());
  // One entry after two previews: the second copy took its runs from the prototype the first one
  // made.
  EXPECT_EQ(compile::runCaches().prototypes.size(), 1u);
  EXPECT_EQ(compile::runCaches().prototypes.collected().size(), 1u);  // seeded to the page
  ASSERT_EQ(runsB->size(), runsA->size());
  const auto& pa = (*runsA)[0].points;
  const auto& pb = (*runsB)[0].points;
  ASSERT_EQ(pa.size(), pb.size());
  for (std::size_t i = 0; i < pa.size(); ++i) {
    EXPECT_NEAR(pb[i].x, -pa[i].x, 1e-12);
    EXPECT_NEAR(pb[i].y, -pa[i].y, 1e-12);
  }
  // The preview of a copy is what the compile sews for it.
  auto compiled = compile::compileObjectRuns(objects[1], snap, nullptr, {});
  ASSERT_TRUE(compiled);
  // Exact equality, without a tolerance: preview and compile must place the copy by the same
  // arithmetic.
  EXPECT_EQ((*compiled)[0].points, pb);
}

// Previews keep a cache of their own (the compile's item cache stays the
// plans') and see the design's free ends: an "auto"-capped satin whose end
// meets another line previews without that cap, as the compile sews it.
TEST(PreviewRuns, OwnCacheAndTheDesignsFreeEnds) {
  compile::runCaches().clear();
  json satin = line("s", "red", {0, 0}, {20, 0});
  satin["params"] = {{"mode", "satin"}, {"widthMm", 2}, {"cap", "auto"}};
  // The second line crosses x = 21, 1 mm past the satin's end at x = 20, and so touches that end
  // but not the one at x = 0.
  const auto objects = objectsOf(project({satin, line("t", "blue", {21, -5}, {21, 5})}));
  const model::Snap snap = model::defaultSnap();
  const stitch::satin::SatinFreeEnds ends = stitch::satin::satinFreeEnds(objects);

  auto set = buildInstances(objects, snap, kHexes);
  ASSERT_TRUE(set);
  // One preview entry per object, while the compile's item cache stays empty.
  EXPECT_EQ(compile::runCaches().previews.size(), 2u);
  EXPECT_EQ(compile::runCaches().items.size(), 0u);
  EXPECT_TRUE(compile::runCaches().collectSeed().items.empty());

  // Given the same free ends as the set above, this call finds the satin's entry again and adds
  // none, as the count of 3 further down shows.
  auto touched = previewRuns(objects[0], {&objects[1]}, &ends, snap, kHexes);
  auto compiled = compile::compileObjectRuns(objects[0], snap, nullptr, {&objects[1]}, &ends);
  ASSERT_TRUE(touched && compiled && touched->size() == 1 && !compiled->empty());
  EXPECT_EQ((*touched)[0].points, (*compiled)[0].points);
  // Without the free ends both ends get their cap, so the points differ from the touched preview.
  auto capped = previewRuns(objects[0], {&objects[1]}, nullptr, snap, kHexes);
  ASSERT_TRUE(capped && capped->size() == 1);
  EXPECT_NE((*capped)[0].points, (*touched)[0].points);
  EXPECT_EQ(compile::runCaches().previews.size(), 3u);  // every end free: a key of its own

  auto again = buildInstances(objects, snap, kHexes);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->segs, set->segs);
  // Building the set a second time adds no entry: both objects were found in the cache.
  EXPECT_EQ(compile::runCaches().previews.size(), 3u);
}

// A start lock keeps a fill's first island first even without a planned
// start: the locked fill previews apart from its unlocked twin.
TEST(PreviewRuns, AStartLockPreviewsApart) {
  compile::runCaches().clear();
  json fill = square("f", "red", {20, 0}, 10);
  // The islands are listed at x = 20, 0, 40, so the first one is the middle one and a free choice
  // of start has reason to leave it.
  for (const double x : {0.0, 40.0})
    fill["path"]["subpaths"].push_back(square("s", "red", {x, 0}, 10)["path"]["subpaths"][0]);
  fill["params"] = {{"mode", "fill"}, {"spacingMm", 0.4}, {"angleDeg", 0}, {"maxStitchLenMm", 3}};
  json locked = fill;
  locked["startLocked"] = true;
  // Both objects share id, path and params. Only startLocked tells them apart, so a cache key
  // without it would give the second the runs of the first.
  const auto objects = objectsOf(project({fill, locked}));
  const model::Snap snap = model::defaultSnap();
  auto unlocked = previewRuns(objects[0], {}, nullptr, snap, kHexes);
  auto pinned = previewRuns(objects[1], {}, nullptr, snap, kHexes);
  ASSERT_TRUE(unlocked && pinned && !unlocked->empty() && !pinned->empty());
  auto sewn = compile::compileObjectRuns(objects[1], snap, nullptr, {});
  ASSERT_TRUE(sewn && !sewn->empty());
  EXPECT_EQ((*pinned)[0].points, (*sewn)[0].points);
  EXPECT_NE((*pinned)[0].points, (*unlocked)[0].points);
}

// No objects means no slices to divide the depth into; the answer is an empty set and not an
// error.
TEST(Instances, EmptyDesignGivesAnEmptySet) {
  auto set = buildInstances({}, model::defaultSnap(), kHexes);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->count, 0u);
  EXPECT_TRUE(set->segs.empty());
  EXPECT_TRUE(set->ranges.empty());
}

TEST(InstanceJobs, MissesAnswerTheRunsOfTheListedObjectsOnly) {
  json p = project({line("a", "red", {0, 0}, {10, 0}), line("b", "blue", {0, 5}, {10, 5})});
  json payload = {{"kind", "instance-misses"}, {"objects", p["objects"]}, {"missIdx", {1}}, {"palette", p["palette"]}};
  const compile::JobReply r = compile::dispatchJob(payload);
  ASSERT_TRUE(r.ok) << r.error;
  // One entry per listed index, not per object of the payload.
  ASSERT_EQ(r.result["value"].size(), 1u);
  EXPECT_EQ(r.result["hexes"], json::parse(R"([["#0000ff"]])"));
  EXPECT_TRUE(r.result.contains("seed"));

  // Two objects make 0 and 1 the valid indices; 2 must fail the job.
  payload["missIdx"] = {2};
  EXPECT_FALSE(compile::dispatchJob(payload).ok);

  const compile::JobReply all =
      compile::dispatchJob({{"kind", "instances"}, {"objects", p["objects"]}, {"palette", p["palette"]}});
  ASSERT_TRUE(all.ok) << all.error;
  // A range row is [id, start, count], so this reads the id of the second range.
  EXPECT_EQ(all.result["ranges"][1][0], "b");
}

// Gives times + 1 stitches, hence the given number of 5 mm moves along y = 0.
std::vector<plan::Stitch> backAndForth(int times) {
  std::vector<plan::Stitch> s;
  for (int i = 0; i <= times; ++i) s.push_back({i % 2 ? 5.0 : 0.0, 0, Command::Stitch});
  return s;
}

TEST(ThreadHeat, DensityOfTheNeighbourhood) {
  // 40 passes over a 5 mm line: 200 mm of thread over 5 cells, seen by 3 x 3 neighbourhoods.
  auto cells = planHeat(backAndForth(40));
  double peak = 0;
  for (const HeatCell& c : cells) peak = std::max(peak, c.density);
  // 40 * 3 / 9 is about 13.33, just above the threshold of 13 used at the end of this test.
  EXPECT_NEAR(peak, 40 * 3.0 / 9, 1e-9);  // each inner cell sees 3 mm per pass
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(cells.front().key(), std::to_string(cells.front().x) + "|" + std::to_string(cells.front().y));

  // Only stitch-to-stitch moves count: a jump between two stitches lays nothing.
  std::vector<plan::Stitch> jumps = {{0, 0, Command::Stitch}, {5, 0, Command::Jump}, {10, 0, Command::Stitch}};
  EXPECT_TRUE(planHeat(jumps).empty());
  EXPECT_TRUE(planHeat({}).empty());
  // The threshold keeps only the denser cells.
  EXPECT_LT(planHeat(backAndForth(40), 13).size(), cells.size());
}

TEST(ThreadHeat, JobReadsPlainListsAndRefusesBrokenPlans) {
  const compile::JobReply r =
      compile::dispatchJob({{"kind", "plan-heat"}, {"plan", {{"xy", {0, 0, 0.4, 0}}, {"commands", {0, 0}}}}});
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.result["cells"].size(), 9u);  // the one laid cell, seen from its whole neighbourhood
  // 0.4 mm of thread spread over a neighbourhood of 9 square millimetres.
  EXPECT_NEAR(r.result["cells"][0][1].get<double>(), 0.4 / 9, 1e-12);
  // Three ways to be broken: one point for two commands, a command number that is refused, and a
  // plan that is no object.
  for (json plan : {json{{"xy", {0, 0}}, {"commands", {0, 0}}}, json{{"xy", {0, 0}}, {"commands", {9}}}, json("x")}) {
    SCOPED_TRACE(plan.dump());
    EXPECT_FALSE(compile::dispatchJob({{"kind", "plan-heat"}, {"plan", plan}}).ok);
  }
}

}  // namespace
}  // namespace engine::checks
