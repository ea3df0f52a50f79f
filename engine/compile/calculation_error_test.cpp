/*
 * Checks that diagnostics keep only valid fields, that error messages turn into translation keys,
 * and that stage and object follow their precedence as an error is passed outwards. The tests call
 * the public functions directly on hand-built errors and objects, without compiling a design.
 */
#include "engine/compile/calculation_error.h"

#include <gtest/gtest.h>

namespace engine::compile {
namespace {

TEST(Diagnostic, OnlyValidFieldsCross) {
  struct Case {
    const char* name;
    json in;
    json out;
  };
  const Case cases[] = {
      {"an object id of 300 characters is dropped",
       {{"objectId", std::string(300, 'x')}, {"stage", "fill"}},
       {{"stage", "fill"}}},
      {"an unknown stage and key are dropped",
       {{"stage", "nowhere"}, {"messageKey", "fill.tooSmall"}, {"objectIndex", 3}},
       {{"objectIndex", 3}}},
      {"indices must be whole and below 100000",
       {{"objectIndex", 2.5}, {"objectName", "Leaf"}},
       {{"objectName", "Leaf"}}},
      {"chars cross only with fonts.missing",
       {{"messageKey", "ith.error.zip"}, {"messageParams", {{"chars", "ä"}}}},
       {{"messageKey", "ith.error.zip"}}},
      {"other params never cross",
       {{"messageKey", "fonts.missing"}, {"messageParams", {{"chars", "äö"}, {"n", 2}}}},
       {{"messageKey", "fonts.missing"}, {"messageParams", {{"chars", "äö"}}}}},
      {"no valid field: no diagnostic", {{"objectId", ""}, {"stage", 4}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The trip through both directions covers reading and writing at once. The JSON is compared
    // whole, so a dropped field must be absent and not null.
    EXPECT_EQ(diagnosticToJson(diagnosticFromJson(c.in)), c.out);
  }
  // A stage or key added to the tables has to be counted here as well; a changed spelling would
  // pass these two checks.
  EXPECT_EQ(stageNames().size(), 23u);
  EXPECT_EQ(whitelistedKeys().size(), 40u);  // 39 and compute.unavailable
  // A stitch-font text that no single hoop frame holds must reach the page
  // with its key, or the user learns nothing of why the split failed.
  EXPECT_TRUE(isWhitelistedKey("fonts.hoopWhole"));
}

TEST(Diagnostic, MessagesBecomeKeys) {
  EXPECT_EQ(diagnosticOf({"quilt.error.tooLarge", "", {}, "", {}}).messageKey, "quilt.error.tooLarge");
  EXPECT_EQ(diagnosticOf({"Stitch font pose invalid", "", {}, "", {}}).messageKey, "compute.fontGeometry");
  EXPECT_EQ(diagnosticOf({"fonts.originalSize", "", {}, "", {}}).messageKey, "fonts.originalSizeError");
  // A message that is neither a whitelisted key nor mapped leaves the key unset.
  EXPECT_FALSE(diagnosticOf({"something else", "", {}, "", {}}).messageKey);
  CalculationError fonts{"fonts.missing", "", {}, "", {}};
  // More than the limit of 64, so that the cut takes effect.
  for (int i = 0; i < 70; ++i) fonts.characters.push_back("x");
  EXPECT_EQ(diagnosticOf(fonts).chars->size(), 64u * 2 - 1);  // 64 of them, blank-joined
  EXPECT_EQ(diagnosticOf(ithError("zip", "obj-7")).objectId, "obj-7");
}

TEST(Diagnostic, TheInnermostStageAndTheObjectBeingCompiled) {
  model::DesignObject outer;
  outer.id = "outer";
  outer.name = "Outer";
  CalculationError inner{"quilt.error.disconnected", "", {}, "", {}};
  inner.diagnostic.stage = "quilt";
  // Set without a name, so the test can see that the outer name is not added to a foreign id.
  inner.diagnostic.objectId = "inner";
  // The inner stage stays; the inner object stays unless forced.
  Diagnostic d = diagnosticOf(toCalculationError(inner, "stitch-plan", &outer));
  EXPECT_EQ(d.stage, "quilt");
  EXPECT_EQ(d.objectId, "inner");
  EXPECT_FALSE(d.objectName);
  d = diagnosticOf(toCalculationError(inner, "stitch-plan", &outer, true));
  EXPECT_EQ(d.objectId, "outer");
  EXPECT_EQ(d.objectName, "Outer");
  // An index: stage "stitch-plan" unless one is named.
  d = diagnosticOf(withObjectIndex({"x", "", {}, "", {}}, 2));
  EXPECT_EQ(d.objectIndex, 2);
  EXPECT_EQ(d.stage, "stitch-plan");
}

TEST(Diagnostic, StageOfObject) {
  model::DesignObject o;
  const std::pair<json, const char*> cases[] = {
      {{{"mode", "running"}}, "running"}, {{{"mode", "running"}, {"route", "redwork"}}, "redwork"},
      {{{"mode", "ith"}}, "ith-seam"},    {{{"mode", "manual"}}, "stitch-plan"},
      {{{"mode", "fill"}}, "fill"},
  };
  for (const auto& [params, stage] : cases) {
    o.params = params;
    // stageOfObject reads the mode from its own field but the route from params, so both have to
    // be set.
    o.mode = params["mode"];
    EXPECT_EQ(stageOfObject(o), stage) << params.dump();
  }
  // The mode is still "fill" from the last case, which shows that the stitch source goes before
  // the mode.
  o.raw = {{"stitchSource", json::object()}};
  EXPECT_EQ(stageOfObject(o), "font");
}

}  // namespace
}  // namespace engine::compile
