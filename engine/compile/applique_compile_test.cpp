// Appliqué and manual objects through the design compile: phases, operator
// stops in the plan, and patches grouped phase by phase.
#include <gtest/gtest.h>

#include "engine/compile/design_compile.h"
#include "engine/compile/test_projects.h"
#include "engine/model/defaults.h"

namespace engine::compile {
namespace {

using namespace testing;

// Replaces the square's params with the applique defaults and pins the cover width to 2, so the
// tests do not depend on that default. The keys of extra go in last and therefore win over both.
json appliqueObject(const std::string& id, XY corner, double side, json extra = json::object()) {
  json o = square(id, "red", corner, side);
  o["params"] = model::modeDefaults("applique");
  o["params"]["coverWidthMm"] = 2;
  for (auto it = extra.begin(); it != extra.end(); ++it) o["params"][it.key()] = it.value();
  return o;
}

struct Compiled {
  plan::StitchPlan plan;
  std::vector<std::string> stops;   // message keys of the stop hints, in order
  std::vector<std::string> phases;  // object:phase of every run, in order
};

Compiled compileJson(const json& j) {
  auto project = model::projectFromJson(j);
  EXPECT_TRUE(project.ok());
  Compiled c;
  CompileOptions options;
  // Fills phases in the order in which the compile hands over its runs. The lambda captures c by
  // reference, so c has to exist before compileDesign is called.
  options.onObjectRuns = [&](const model::DesignObject& o, const Items& items) {
    for (const PlanItem& i : items) {
      // Items that are no runs are skipped. A run without a phase leaves the bare colon, as in
      // "between:".
      if (i.isRun()) c.phases.push_back(o.id + ":" + i.appliquePhase);
    }
  };
  auto plan = compileDesign(*project, options, model::defaultSnap());
  EXPECT_TRUE(plan.ok()) << (plan.ok() ? "" : plan.error().message);
  if (!plan.ok()) return c;
  c.plan = *plan;
  // The parameters are appended as JSON text, so an expected stop depends on their key order and
  // spacing; a hint without parameters must carry an empty string to match its bare key.
  for (const plan::StopHint& h : plan->stopHints) c.stops.push_back(h.messageKey + h.paramsJson);
  return c;
}

// Compares stops and phases as whole ordered lists, so a missing, extra or misplaced entry fails.
// Without a cover the phases end at the tack, but both operator stops remain.
TEST(AppliqueCompile, PhasesAndTheirStopsReachThePlan) {
  struct Case {
    const char* name;
    json params;
    std::vector<std::string> stops, phases;
  };
  const Case cases[] = {
      {"satin cover",
       json::object(),
       {"applique.hint.placeFabric", "applique.hint.trimFabric"},
       {"a:placement", "a:tack", "a:cover"}},
      {"no cover: the trim stop follows the tack",
       {{"coverStitch", "none"}},
       {"applique.hint.placeFabric", "applique.hint.trimFabric"},
       {"a:placement", "a:tack"}},
      {"stop after: one more stop at the end",
       {{"coverStitch", "running"}},
       {"applique.hint.placeFabric", "applique.hint.trimFabric", "object.stopAfterHint{\"name\":\"Object a\"}"},
       {"a:placement", "a:tack", "a:cover"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json o = appliqueObject("a", {0, 0}, 20, c.params);
    // The number of expected stops doubles as the switch, so a new case with three stops would set
    // stopAfter too. The flag lies on the object itself and not in its params.
    if (c.stops.size() == 3) o["stopAfter"] = true;
    const Compiled got = compileJson(project({o}));
    EXPECT_EQ(got.stops, c.stops);
    EXPECT_EQ(got.phases, c.phases);
    // Each stop sits between two phases, so the machine stops before the
    // runs of the step that needs the operator's work.
    for (const plan::StopHint& h : got.plan.stopHints) {
      // The index has to name the Stop entry itself, not the stitch after it.
      EXPECT_EQ(got.plan.stitches[h.stitchIndex].cmd, plan::Command::Stop);
    }
  }
}

// Two patches with a plain line between them in the project must sew all placements, then all
// tacks, then all covers, and the line only after them.
TEST(AppliqueCompile, GroupedPatchesSewPhaseByPhase) {
  struct Case {
    const char* name;
    json tackStops;
    std::vector<std::string> stops;
  };
  const Case cases[] = {
      {"each: a stop before every tack",
       nullptr,
       {"patch.hint.placeFabricNth{\"count\":2,\"n\":1}", "patch.hint.placeFabricNth{\"count\":2,\"n\":2}",
        "patch.hint.trimFabricAll{\"count\":2}"}},
      {"once: one stop before all tacks",
       "once",
       {"patch.hint.placeFabricAll{\"count\":2}", "patch.hint.trimFabricAll{\"count\":2}"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json p = project({appliqueObject("a", {0, 0}, 20, {{"isPatch", true}}), line("between", "blue", {0, 40}, {10, 40}),
                      appliqueObject("b", {40, 0}, 20, {{"isPatch", true}})});
    p["bundlePatches"] = true;
    // Null leaves the setting out of the project, so the first case tests the default, which has
    // to stop before each tack.
    if (!c.tackStops.is_null()) p["patchTackStops"] = c.tackStops;
    const Compiled got = compileJson(p);
    EXPECT_EQ(got.stops, c.stops);
    // One list serves both cases: patchTackStops changes where the machine stops, not the order in
    // which it sews.
    const std::vector<std::string> phases = {"a:placement", "b:placement", "a:tack",  "b:tack",
                                             "a:cover",     "b:cover",     "between:"};
    EXPECT_EQ(got.phases, phases);
  }
  // Without bundling, each patch sews its own three steps in project order.
  const Compiled alone = compileJson(project(
      {appliqueObject("a", {0, 0}, 20, {{"isPatch", true}}), appliqueObject("b", {40, 0}, 20, {{"isPatch", true}})}));
  EXPECT_EQ(alone.phases,
            (std::vector<std::string>{"a:placement", "a:tack", "a:cover", "b:placement", "b:tack", "b:cover"}));
}

// Both rounds compile the same line with tieStitches on, so the difference between 8 and 4
// stitches comes from the object's own tie flag alone.
TEST(ManualCompile, TieFalseSewsWithoutTies) {
  for (const bool tie : {true, false}) {
    SCOPED_TRACE(tie ? "tied" : "untied");
    json o = line("m", "red", {0, 0}, {20, 0});
    o["params"] = {{"mode", "manual"}, {"tie", tie}};
    // The underscore keeps the helper function project reachable: a variable of that name would
    // hide it inside its own initialiser.
    auto project_ = model::projectFromJson(project({o}));
    ASSERT_TRUE(project_.ok());
    CompileOptions options;
    options.tieStitches = true;
    auto plan = compileDesign(*project_, options, model::defaultSnap());
    // An assertion that ends the test, because the check below dereferences the plan.
    ASSERT_TRUE(plan.ok());
    // 20 mm at the largest satin stitch of 8 mm: 4 needle points, plus 2 for
    // the tie-in and 2 for the tie-off.
    EXPECT_EQ(plan->stats.stitchCount, tie ? 8 : 4);
  }
}

}  // namespace
}  // namespace engine::compile
