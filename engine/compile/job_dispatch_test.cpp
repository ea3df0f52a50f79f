/*
 * Runs whole jobs through dispatchJob and checks the replies: the result with its arrays, or the
 * error with its diagnostic. The payload helpers build a kind plus its fields and add default
 * settings when a test gives none. Caches and engine settings are shared by the whole process, so
 * the tests that look at which entries a job wrote clear the caches first, then compare a cold run
 * with a warm one. Failures are expected as ok = false in the reply, including for malformed
 * payloads.
 */
#include "engine/compile/job_dispatch.h"

#include <gtest/gtest.h>

#include "engine/compile/design_compile.h"
#include "engine/compile/test_projects.h"

namespace engine::compile {
namespace {

using namespace testing;

json defaultsSnap() {
  return {{"maxSatinStitchMm", 8},
          {"runningDynamicStrength", 4},
          {"trimThresholdMm", 8},
          {"tieStitchMm", 0.7},
          {"machineSpeedSpm", 600}};
}

// The defaults go in only when the caller gave no snap, so a test can pass its own settings
// through fields.
json payload(const std::string& kind, json fields = json::object()) {
  fields["kind"] = kind;
  if (!fields.contains("snap")) fields["snap"] = defaultsSnap();
  return fields;
}

// The lines are 2 mm apart, from x = 10 to x = 12, which is below the default trim threshold of 8
// mm.
json twoLines() { return project({line("a", "red", {0, 0}, {10, 0}), line("b", "red", {12, 0}, {20, 0})}); }

TEST(JobDispatch, EveryKindAnswers) {
  const char* later[] = {"joined-preview"};
  for (const char* kind : later) {
    SCOPED_TRACE(kind);
    const JobReply r = dispatchJob(payload(kind));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "compute.unavailable");
    EXPECT_EQ(r.diagnostic, json({{"stage", "worker"}, {"messageKey", "compute.unavailable"}}));
  }
  const JobReply compiled = dispatchJob(payload("compile", {{"project", twoLines()}, {"options", json::object()}}));
  ASSERT_TRUE(compiled.ok) << compiled.error;
  EXPECT_EQ(compiled.kind, "compile");
  EXPECT_TRUE(compiled.result.contains("seed"));
  // The coordinates travel outside the JSON: {"$array": 0} stands for arrays.all()[0], and the
  // array after it holds bytes.
  EXPECT_EQ(compiled.result["value"]["xy"], json({{"$array", 0}}));
  EXPECT_EQ(compiled.arrays.all()[1].type, FlatArray::Type::Uint8);

  // Counts are the needle points of each object compiled alone.
  const json lines = json::array({line("a", "red", {0, 0}, {10, 0}), line("b", "red", {12, 0}, {20, 0})});
  const JobReply counts = dispatchJob(payload("counts", {{"objects", lines}}));
  ASSERT_TRUE(counts.ok) << counts.error;
  for (std::size_t i = 0; i < 2; ++i) {
    // compileAlone gets the settings that the counts job has just loaded, so both sides count
    // under the same snap. This must therefore run after that job.
    auto alone = compileAlone(*model::designObjectFromJson(lines[i]), engineSettings());
    ASSERT_TRUE(alone);
    std::size_t points = 0;
    for (const auto& run : *alone) points += run.size();
    // Without this check, two empty results would pass as equal counts.
    EXPECT_GT(points, 0u);
    EXPECT_EQ(counts.result[i], points);
  }

  const JobReply canonical = dispatchJob(payload("canonical-plan", {{"project", twoLines()}}));
  ASSERT_TRUE(canonical.ok);
  EXPECT_EQ(canonical.kind, "canonical-plan");
  EXPECT_EQ(canonical.arrays.all()[0].f64, compiled.arrays.all()[0].f64);
}

// Mended: an unknown kind fails instead of answering success with no value.
TEST(JobDispatch, AnUnknownKindFails) {
  JobReply r = dispatchJob(payload("compile-everything"));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "unknown job kind \"compile-everything\"");
  // This failure carries no message key, so the stage stands alone in the diagnostic, unlike the
  // unavailable kind above.
  EXPECT_EQ(r.diagnostic, json({{"stage", "worker"}}));
  // An array has no kind field at all; it must still give a failed reply and not an exception.
  r = dispatchJob(json::array());
  EXPECT_FALSE(r.ok);
}

TEST(JobDispatch, TheInTheHoopPreludeRefusesUnavailableKinds) {
  json pouch = line("z", "red", {0, 0}, {10, 0});
  pouch["name"] = "Pouch";
  pouch["params"] = {{"mode", "ith"}, {"kind", "zip-pouch"}};
  // The prelude has to find the objects or parameters in three payload shapes: inside a project,
  // in a bare objects list, and as params alone.
  for (const json& p :
       {payload("compile", {{"project", project({line("a", "red", {0, 0}, {1, 0}), pouch})}}),
        payload("counts", {{"objects", json::array({pouch})}}), payload("ith-seam", {{"params", pouch["params"]}})}) {
    const JobReply r = dispatchJob(p);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "ith.error.unavailable");
    EXPECT_EQ(r.diagnostic["stage"], "ith-validation");
    EXPECT_EQ(r.diagnostic["messageKey"], "ith.error.unavailable");
  }
  // A hidden one takes no part.
  pouch["visible"] = false;
  EXPECT_TRUE(dispatchJob(payload("compile", {{"project", project({line("a", "red", {0, 0}, {1, 0}), pouch})}})).ok);
}

TEST(JobDispatch, ThePreludeLoadsTheSettingsAndResetsTheSeed) {
  // Entries left by an earlier test would be hits, and a hit writes nothing to the seed that is
  // checked below.
  runCaches().clear();
  json snap = defaultsSnap();
  snap["trimThresholdMm"] = 20;
  // The gap from x = 10 to x = 22 is 12 mm, above the default threshold of 8 and below this snap's
  // 20. No trim therefore shows that the job used its own snap.
  const json p = payload(
      "compile",
      {{"project", project({line("a", "red", {0, 0}, {10, 0}), line("b", "red", {22, 0}, {30, 0})})}, {"snap", snap}});
  JobReply first = dispatchJob(p);
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(engineSettings().trimThresholdMm, 20);
  EXPECT_EQ(first.result["value"]["meta"]["stats"]["trimCount"], 0);  // 12 mm travel is below 20
  EXPECT_FALSE(first.result["seed"]["items"].empty());
  // The same job again hits the caches: nothing is written, so the seed is empty.
  JobReply again = dispatchJob(p);
  ASSERT_TRUE(again.ok);
  EXPECT_TRUE(again.result["seed"]["items"].empty());
  EXPECT_EQ(again.arrays.all()[0].f64, first.arrays.all()[0].f64);
  // Another maxSatinStitchMm changes every object key: nothing cached is reused.
  json p2 = p;
  p2["snap"]["maxSatinStitchMm"] = 6;
  EXPECT_FALSE(dispatchJob(p2).result["seed"]["items"].empty());
}

TEST(JobDispatch, SeedsRoundTripIntoAnotherCopy) {
  runCaches().clear();
  JobReply r = dispatchJob(payload("compile", {{"project", twoLines()}}));
  ASSERT_TRUE(r.ok);
  // The seed in the result refers to arrays by index, so it can only be read with the arrays of
  // the same reply.
  auto seed = seedFrom(r.result["seed"], r.arrays);
  ASSERT_TRUE(seed.ok()) << seed.error().detail;
  ASSERT_FALSE(seed->items.empty());
  // Clearing the caches makes this process stand in for a fresh copy, so the hits below can only
  // come from the merged seed.
  runCaches().clear();
  runCaches().mergeSeed(*seed);
  JobReply warm = dispatchJob(payload("compile", {{"project", twoLines()}}));
  EXPECT_TRUE(warm.result["seed"]["items"].empty());  // every object was a hit
  EXPECT_EQ(warm.arrays.all()[0].f64, r.arrays.all()[0].f64);
  EXPECT_EQ(warm.arrays.all()[1].u8, r.arrays.all()[1].u8);
  // The token list is filled on a warm run too: two tokens for the project's two objects, although
  // no items were written.
  EXPECT_EQ(warm.result["seed"]["designTokens"].size(), 2u);
}

TEST(JobDispatch, LiveBakeFailuresCarryTheObjectIndex) {
  json fill = line("f", "red", {0, 0}, {10, 0});
  fill["params"] = {{"mode", "fill"}};
  fill["stitchPlacement"] = {1, 0, 2, 0, 0, 0};  // singular: the copy has no frame of its own
  const JobReply r = dispatchJob(
      payload("live-bake",
              {{"objects", json::array({line("a", "red", {0, 0}, {10, 0}), line("b", "red", {0, 0}, {1, 0}), fill})}}));
  ASSERT_FALSE(r.ok);
  // The index is zero-based in the payload's list: two good lines come first, so the fill is
  // number 2, and its failure fails the whole job.
  EXPECT_EQ(r.diagnostic["objectIndex"], 2);
  EXPECT_EQ(r.diagnostic["stage"], "fill");
  EXPECT_EQ(r.diagnostic["objectId"], "f");

  // One of the good lines alone succeeds, which shows that the fill caused the failure above.
  const JobReply ok =
      dispatchJob(payload("live-bake", {{"objects", json::array({line("a", "red", {0, 0}, {10, 0})})}}));
  ASSERT_TRUE(ok.ok);
  EXPECT_EQ(ok.result["value"].size(), 1u);
}

TEST(JobDispatch, AMalformedProjectFailsAtValidation) {
  // objects is a number where a list belongs, and the reply's stage names the step that refused
  // it.
  const JobReply r = dispatchJob(payload("compile", {{"project", {{"objects", 3}}}}));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.diagnostic["stage"], "validation");
}

}  // namespace
}  // namespace engine::compile
