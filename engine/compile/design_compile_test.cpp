#include "engine/compile/design_compile.h"

#include <gtest/gtest.h>

#include "engine/compile/run_caches.h"
#include "engine/compile/test_projects.h"
#include "engine/ith/ith_test_objects.h"
#include "engine/model/defaults.h"
#include "engine/plan/plan_builder.h"

namespace engine::compile {
namespace {

using namespace testing;
using plan::Command;

model::Snap snap() { return model::defaultSnap(); }  // trim threshold 8, tie 0.7

plan::StitchPlan compileJson(const json& j, const CompileOptions& options = {}) {
  auto project = model::projectFromJson(j);
  EXPECT_TRUE(project.ok()) << (project.ok() ? "" : project.error().detail);
  auto plan = compileDesign(*project, options, snap());
  EXPECT_TRUE(plan.ok()) << (plan.ok() ? "" : plan.error().message + ": " + plan.error().detail);
  return plan.ok() ? *plan : plan::StitchPlan{};
}

// The commands in order as letters, runs of stitches as one "s" per stitch:
// "j" jump, "t" trim, "c" colour change, "p" stop, "e" end.
std::string commands(const plan::StitchPlan& p) {
  std::string out;
  for (const plan::Stitch& s : p.stitches) out += "sjtcpe"[static_cast<int>(s.cmd)];
  return out;
}

std::size_t count(const plan::StitchPlan& p, Command c) {
  return std::count_if(p.stitches.begin(), p.stitches.end(), [&](const plan::Stitch& s) { return s.cmd == c; });
}

TEST(DesignCompile, TravelBetweenObjectsJumpsOrTrimsByTheThreshold) {
  struct Case {
    const char* name;
    double gap;
    bool tie;
    std::string expected;
  };
  // A 10 mm line sews 5 stitches at 2.5 mm; the second line starts `gap` after
  // the first ends. With ties each run gets 2 more stitches at its start (the
  // tie-in) and 2 at its end (the tie-off).
  const std::string tied(9, 's');
  const Case cases[] = {
      {"5 mm apart: a jump, no trim", 5, false, "jsssssjssssse"},
      {"12 mm apart: a trim", 12, false, "jssssstjssssse"},
      {"12 mm apart with ties: tie-off before the trim, tie-in after", 12, true, "j" + tied + "tj" + tied + "e"},
      {"5 mm apart with ties: no trim, so no ties between", 5, true,
       "jsssssss"
       "jsssssss"
       "e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const json p = project({line("a", "red", {0, 0}, {10, 0}), line("b", "red", {10 + c.gap, 0}, {20 + c.gap, 0})});
    CompileOptions options;
    options.tieStitches = c.tie;
    EXPECT_EQ(commands(compileJson(p, options)), c.expected);
  }
}

TEST(DesignCompile, TiesAroundATrimSitOnTheRuns) {
  const json p = project({line("a", "red", {0, 0}, {10, 0}), line("b", "red", {22, 0}, {32, 0})});
  CompileOptions options;
  options.tieStitches = true;
  const plan::StitchPlan plan = compileJson(p, options);
  // Tie-in at the start: first point, 0.7 mm along, first point again.
  ASSERT_GE(plan.stitches.size(), 4u);
  EXPECT_EQ(plan.stitches[0].cmd, Command::Jump);
  EXPECT_DOUBLE_EQ(plan.stitches[2].x, 0.7);
  EXPECT_DOUBLE_EQ(plan.stitches[3].x, 0);
  // Tie-off before the trim: 0.7 mm back from the end, then the end.
  const auto trim =
      std::find_if(plan.stitches.begin(), plan.stitches.end(), [](auto& s) { return s.cmd == Command::Trim; });
  ASSERT_NE(trim, plan.stitches.end());
  EXPECT_DOUBLE_EQ((trim - 2)->x, 9.3);
  EXPECT_DOUBLE_EQ((trim - 1)->x, 10);
  EXPECT_NEAR(plan.stats.threadMm, (20 + 4 * 2 * 0.7) * plan::kThreadPerSewnMm, 1e-9);
}

TEST(DesignCompile, TrimAfterOverridesTheThreshold) {
  json far = line("a", "red", {0, 0}, {10, 0});
  far["trimAfter"] = "jump";
  json near = line("a", "red", {0, 0}, {10, 0});
  near["trimAfter"] = "trim";
  EXPECT_EQ(count(compileJson(project({far, line("b", "red", {40, 0}, {50, 0})})), Command::Trim), 0u);
  EXPECT_EQ(count(compileJson(project({near, line("b", "red", {11, 0}, {21, 0})})), Command::Trim), 1u);
  // A colour change still trims after a "jump" object.
  EXPECT_EQ(count(compileJson(project({far, line("b", "blue", {40, 0}, {50, 0})})), Command::Trim), 1u);
}

TEST(DesignCompile, ColourBlocksChangeThreadWithATrimBefore) {
  const plan::StitchPlan plan = compileJson(project(
      {line("a", "red", {0, 0}, {10, 0}), line("b", "blue", {0, 5}, {10, 5}), line("c", "red", {0, 10}, {10, 10})}));
  EXPECT_EQ(count(plan, Command::ColorChange), 2u);
  ASSERT_EQ(plan.threadOrder.size(), 3u);
  EXPECT_EQ(plan.threadOrder[0].id, "red");
  EXPECT_EQ(plan.threadOrder[1].id, "blue");
  EXPECT_EQ(plan.threadOrder[2].id, "red");
  EXPECT_EQ(plan.threadOrder[1].hex, "#0000ff");
  for (std::size_t i = 1; i < plan.stitches.size(); ++i) {
    if (plan.stitches[i].cmd == Command::ColorChange) EXPECT_EQ(plan.stitches[i - 1].cmd, Command::Trim);
  }
  EXPECT_EQ(plan.stats.colorChanges, 2);
  EXPECT_EQ(plan.stitches.back().cmd, Command::End);
  // Owner ranges cover exactly each object's stitches.
  ASSERT_EQ(plan.owners.size(), 3u);
  EXPECT_EQ(plan.owners[1].objectId, "b");
  EXPECT_EQ(plan.owners[1].end - plan.owners[1].start, 5u);
}

TEST(DesignCompile, ThreadOrderKeepsThePaletteEntrysCatalogueThread) {
  json j = project({line("a", "red", {0, 0}, {10, 0})});
  j["palette"][0]["thread"] = {{"manufacturer", "Acme"}, {"series", "Poly 40"}, {"code", "1902"}};
  const plan::StitchPlan plan = compileJson(j);
  ASSERT_EQ(plan.threadOrder.size(), 1u);
  ASSERT_TRUE(plan.threadOrder[0].thread.has_value());
  EXPECT_EQ(plan.threadOrder[0].thread->manufacturer, "Acme");
  EXPECT_EQ(plan.threadOrder[0].thread->series, "Poly 40");
  EXPECT_EQ(plan.threadOrder[0].thread->code, "1902");
}

TEST(DesignCompile, AColourOutsideThePaletteIsBlackNamedByItsId) {
  const plan::StitchPlan plan = compileJson(project({line("a", "teal", {0, 0}, {10, 0})}));
  ASSERT_EQ(plan.threadOrder.size(), 1u);
  EXPECT_EQ(plan.threadOrder[0].hex, "#000000");
  EXPECT_EQ(plan.threadOrder[0].name, "teal");
}

TEST(DesignCompile, StopsAfterObjects) {
  json a = line("a", "red", {0, 0}, {10, 0});
  a["stopAfter"] = true;
  plan::StitchPlan plan = compileJson(project({a, line("b", "red", {12, 0}, {20, 0})}));
  ASSERT_EQ(plan.stopHints.size(), 1u);
  EXPECT_EQ(plan.stopHints[0].messageKey, "object.stopAfterHint");
  EXPECT_EQ(plan.stopHints[0].objectId, "a");
  EXPECT_EQ(plan.stitches[plan.stopHints[0].stitchIndex].cmd, Command::Stop);
  EXPECT_EQ(plan.stopHints[0].paramsJson, R"({"name":"Object a"})");
  // The stop comes after the object's last stitch, before the jump to the next.
  EXPECT_EQ(plan.stitches[plan.stopHints[0].stitchIndex + 1].cmd, Command::Jump);

  // A stop after the last object: trimmed, stopped, then the end.
  json last = line("b", "red", {0, 0}, {10, 0});
  last["stopAfter"] = true;
  plan = compileJson(project({last}));
  EXPECT_EQ(commands(plan).substr(commands(plan).size() - 3), "tpe");
}

TEST(DesignCompile, StopRequestsInARowGiveOneStop) {
  const auto stop = [](const char* key) { return PlanItem::stop(key, nullptr, "a"); };
  const std::vector<ColorBlock> blocks = {
      {"red",
       {stop("applique.hint.placeFabric"), PlanItem::run({{0, 0}, {5, 0}}), stop("applique.hint.trimFabric"),
        stop("object.stopAfterHint"), PlanItem::run({{6, 0}, {9, 0}}), stop("object.stopAfterHint"),
        stop("satin.foamStop"), PlanItem::run({{10, 0}, {12, 0}})},
       {"a", "a", "a", "a", "a", "a", "a", "a"}}};
  auto project = model::projectFromJson(testing::project({}));
  auto plan = emitPlan(blocks, *project, {}, snap());
  ASSERT_TRUE(plan.ok());
  // The first stop comes before any needle position: dropped. A hint after a
  // pending stop is dropped; any other stop replaces pending hints.
  ASSERT_EQ(plan->stopHints.size(), 2u);
  EXPECT_EQ(plan->stopHints[0].messageKey, "applique.hint.trimFabric");
  EXPECT_EQ(plan->stopHints[1].messageKey, "satin.foamStop");
  EXPECT_EQ(commands(*plan), "jsspjsspjsse");
}

TEST(DesignCompile, RegistrationMarksSewFirstInTheFirstThread) {
  json mark = line("m", "green", {50, 50}, {55, 50});
  mark["registration"] = true;
  CompileOptions options;
  options.stopAfterRegistration = true;
  const plan::StitchPlan plan = compileJson(project({line("a", "red", {0, 0}, {10, 0}), mark}), options);
  ASSERT_EQ(plan.threadOrder.size(), 1u);
  EXPECT_EQ(plan.threadOrder[0].id, "red");
  ASSERT_FALSE(plan.owners.empty());
  EXPECT_EQ(plan.owners[0].objectId, "m");
  ASSERT_EQ(plan.stopHints.size(), 1u);
  EXPECT_EQ(plan.stopHints[0].messageKey, "multihoop.stopAlign");
  EXPECT_EQ(plan.stopHints[0].objectId, "m");
}

TEST(DesignCompile, NothingVisibleGivesAnEmptyPlan) {
  json hidden = line("a", "red", {0, 0}, {10, 0});
  hidden["visible"] = false;
  json none = line("b", "red", {0, 0}, {10, 0});
  none["params"] = {{"mode", "none"}};
  const plan::StitchPlan plan = compileJson(project({hidden, none}));
  EXPECT_TRUE(plan.stitches.empty());
  EXPECT_TRUE(plan.threadOrder.empty());
  EXPECT_EQ(plan.stats.stitchCount, 0);
  EXPECT_EQ(plan.stats.maxX, 0);
}

TEST(DesignCompile, PlannedStartsTurnRunsTowardTheNeedle) {
  // b is drawn from far to near: planned from a's end it sews near to far,
  // so the two lines join by a short jump instead of a trim.
  const plan::StitchPlan plan =
      compileJson(project({line("a", "red", {0, 0}, {10, 0}), line("b", "red", {30, 0}, {12, 0})}));
  EXPECT_EQ(count(plan, Command::Trim), 0u);
  const auto jump =
      std::find_if(plan.stitches.begin() + 1, plan.stitches.end(), [](auto& s) { return s.cmd == Command::Jump; });
  ASSERT_NE(jump, plan.stitches.end());
  EXPECT_DOUBLE_EQ(jump->x, 12);

  // A locked start keeps the drawn direction, and then the far end costs a trim.
  json locked = line("b", "red", {30, 0}, {12, 0});
  locked["startLocked"] = true;
  EXPECT_EQ(count(compileJson(project({line("a", "red", {0, 0}, {10, 0}), locked})), Command::Trim), 1u);
}

TEST(DesignCompile, RingsOpenNearTheNeedle) {
  // The square's nearest corner to a's end (10, 0) is (12, 0), its third anchor drawn.
  const plan::StitchPlan plan = compileJson(project(
      {line("a", "red", {0, 0}, {10, 0}), runningObject("b", "red", {{22, 10}, {12, 10}, {12, 0}, {22, 0}}, true)}));
  EXPECT_EQ(count(plan, Command::Trim), 0u);
  const auto jump =
      std::find_if(plan.stitches.begin() + 1, plan.stitches.end(), [](auto& s) { return s.cmd == Command::Jump; });
  ASSERT_NE(jump, plan.stitches.end());
  EXPECT_DOUBLE_EQ(jump->x, 12);
  EXPECT_DOUBLE_EQ(jump->y, 0);
  // The ring closes: its last stitch is its first.
  const auto end = plan.stitches.end() - 2;
  EXPECT_DOUBLE_EQ(end->x, 12);
  EXPECT_DOUBLE_EQ(end->y, 0);
}

// The end target's probe compiled the next object with every object after
// it, past the next in-the-hoop object, where the real compile stops: a
// cover-thin fill then left out what an object after the in-the-hoop object
// covers, and the ring before it ended where the fill did not start.
TEST(DesignCompile, TheEndTargetLooksNoFurtherThanTheNextInTheHoopObject) {
  const json fillParams = {{"mode", "fill"},      {"angleDeg", 0},      {"spacingMm", 0.4},
                           {"maxStitchLenMm", 4}, {"underlay", "none"}, {"coverThin", true}};
  json ring = runningObject("a", "red", {{0, -10}, {4, -10}, {4, 10}, {0, 10}}, true);
  json fill = runningObject("b", "red", {{10, -10}, {30, -10}, {30, 10}, {12, 10}}, true);
  fill["params"] = fillParams;
  json cover = runningObject("c", "red", {{5, -12}, {35, -12}, {35, 2}, {5, 2}}, true);
  cover["params"] = fillParams;
  cover["params"]["coverThin"] = false;
  const json article = ith::testing::ithRect("t", "blue", {100, 0}, 60, 40);
  const auto lastOfRing = [](const plan::StitchPlan& p) {
    const auto b = std::find_if(p.owners.begin(), p.owners.end(), [](const auto& r) { return r.objectId == "b"; });
    EXPECT_NE(b, p.owners.end());
    std::size_t i = b == p.owners.end() ? 0 : b->start;
    while (i > 0 && p.stitches[i].cmd != Command::Stitch) --i;
    return std::pair(p.stitches[i].x, p.stitches[i].y);
  };
  const plan::StitchPlan alone = compileJson(project({ring, fill}));
  const plan::StitchPlan beforeArticle = compileJson(project({ring, fill, article, cover}));
  EXPECT_EQ(lastOfRing(beforeArticle), lastOfRing(alone));
}

TEST(DesignCompile, AFailingObjectFailsTheCompileNamingIt) {
  json fill = line("f", "red", {0, 0}, {10, 0});
  fill["params"] = {{"mode", "fill"}};
  fill["stitchPlacement"] = {1, 0, 2, 0, 0, 0};  // singular: the copy has no frame of its own
  auto project = model::projectFromJson(testing::project({line("a", "red", {0, 0}, {10, 0}), fill}));
  ASSERT_TRUE(project.ok());
  auto plan = compileDesign(*project, {}, snap());
  ASSERT_FALSE(plan.ok());
  EXPECT_EQ(plan.error().message, "geometry.singular");
  const Diagnostic d = diagnosticOf(plan.error());
  EXPECT_EQ(d.stage, "fill");
  EXPECT_EQ(d.objectId, "f");
  EXPECT_EQ(d.objectName, "Object f");
}

TEST(DesignCompile, CompileAloneIsCachedAsPolylines) {
  runCaches().clear();
  auto object = model::designObjectFromJson(line("a", "red", {0, 0}, {10, 0}));
  ASSERT_TRUE(object.ok());
  object->visible = false;  // compiled as visible all the same
  auto lines = compileAlone(*object, snap());
  ASSERT_TRUE(lines.ok());
  ASSERT_EQ(lines->size(), 1u);
  EXPECT_EQ((*lines)[0].size(), 5u);
  EXPECT_EQ(runCaches().solos.size(), 1u);
}

}  // namespace
}  // namespace engine::compile
