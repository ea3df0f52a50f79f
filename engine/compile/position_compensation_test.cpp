/*
 * Checks position compensation from the settings validator up to whole compiled designs. The
 * movement cases build a project as JSON, compile it with and without compensation, and compare
 * the needle points that one object owns in each plan. The failure case works a level lower, on
 * assembled blocks, because it has to look at the blocks afterwards. The shared design puts its
 * dense fill first, so the objects after it have something to be pulled by.
 */
#include "engine/compile/position_compensation.h"

#include <gtest/gtest.h>

#include "engine/compile/compile_corpus.h"
#include "engine/compile/test_projects.h"
#include "engine/model/defaults.h"

namespace engine::compile {
namespace {

using namespace testing;

json settings(double strength, double range = 10, double maxShift = 1) {
  return {
      {"modelVersion", 1}, {"enabled", true}, {"strengthPct", strength}, {"rangeMm", range}, {"maxShiftMm", maxShift}};
}

// A dense 20 x 20 mm fill with rows along x, then a running line 5 mm to
// its right and an appliqué square below it.
json design(const json& compensation) {
  // Rows 0.4 mm apart over 20 mm make about 50 rows, enough to pull; the line at x = 25 lies 5 mm
  // past the fill's edge, inside the default range of 10 mm.
  json fill = square("fill", "red", {0, 0}, 20);
  fill["params"] = {{"mode", "fill"}, {"spacingMm", 0.4}, {"angleDeg", 0}, {"maxStitchLenMm", 3}};
  json patch = square("patch", "red", {0, 30}, 10);
  patch["params"] = model::modeDefaults("applique");
  json p = project({fill, line("line", "red", {25, 0}, {25, 20}), patch});
  // A null argument leaves the key out altogether, which gives the uncompensated plan to compare
  // with.
  if (!compensation.is_null()) p["positionCompensation"] = compensation;
  return p;
}

CalcResult<plan::StitchPlan> compile(const json& j, bool multiHoop = false) {
  auto project = model::projectFromJson(j);
  EXPECT_TRUE(project.ok());
  CompileOptions options;
  options.multiHoop = multiHoop;
  return compileDesign(*project, options, model::defaultSnap());
}

// The needle points of one object, in order.
std::vector<Point> pointsOf(const plan::StitchPlan& plan, const std::string& id) {
  std::vector<Point> out;
  // An object may own several ranges, so the walk goes on after the first match; each range is
  // half-open, and commands other than Stitch are left out.
  for (const plan::OwnerRange& r : plan.owners) {
    if (r.objectId != id) continue;
    for (std::size_t i = r.start; i < r.end; ++i) {
      if (plan.stitches[i].cmd == plan::Command::Stitch) out.push_back({plan.stitches[i].x, plan.stitches[i].y});
    }
  }
  return out;
}

TEST(PositionCompensation, SettingsOutsideTheirRangesAreRefused) {
  // Each refused record but the last departs from a valid one in a single respect: 0.5 is below
  // the least range of 1, 11 above the greatest strength of 10, and 0 below the least shift of
  // 0.1.
  const struct {
    const char* name;
    json value;
    bool ok;
  } cases[] = {
      {"valid", settings(3), true},
      {"range 0.5", settings(3, 0.5), false},
      {"strength 11", settings(11), false},
      {"shift 0", settings(3, 10, 0), false},
      {"model version 2",
       [] {
         json s = settings(3);
         s["modelVersion"] = 2;
         return s;
       }(),
       false},
      {"no enabled flag",
       [] {
         json s = settings(3);
         s.erase("enabled");
         return s;
       }(),
       false},
      {"not a record", json::array(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = validatePositionSettings(c.value);
    EXPECT_EQ(s.ok(), c.ok);
    if (!s.ok()) {
      EXPECT_EQ(s.error().message, "position.error.settings");
    }
  }
  // The refusal must also come through a whole compile with its stage name, and valid settings
  // must still be refused when multi-hoop is on.
  auto plan = compile(design(settings(3, 0.5)));
  ASSERT_FALSE(plan.ok());
  EXPECT_EQ(diagnosticOf(plan.error()).stage, "position-compensation");
  auto hoops = compile(design(settings(3)), true);
  ASSERT_FALSE(hoops.ok());
  EXPECT_EQ(hoops.error().message, "position.error.multihoop");
}

TEST(PositionCompensation, LaterStitchesMoveTowardsTheDenseFillWithinTheLargestShift) {
  auto plain = compile(design(nullptr));
  ASSERT_TRUE(plain.ok());
  EXPECT_TRUE(plain->positionCompensationJson.empty());

  // Zero strength with compensation enabled still writes a report, unlike the plain plan, but its
  // object list is empty and the coordinates must match exactly, without a tolerance.
  auto none = compile(design(settings(0)));
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->stitches.size(), plain->stitches.size());
  EXPECT_EQ(json::parse(none->positionCompensationJson)["objects"], json::array());
  for (std::size_t i = 0; i < plain->stitches.size(); ++i) {
    EXPECT_EQ(none->stitches[i].x, plain->stitches[i].x);
    EXPECT_EQ(none->stitches[i].y, plain->stitches[i].y);
  }

  // With 0.4 the line's points must end at an x from 24.6 up to, but not including, 25; the 1e-9
  // below only absorbs rounding.
  const double maxShift = 0.4;
  auto moved = compile(design(settings(10, 10, maxShift)));
  ASSERT_TRUE(moved.ok()) << moved.error().message;
  const auto before = pointsOf(*plain, "line"), after = pointsOf(*moved, "line");
  ASSERT_FALSE(after.empty());
  // The line is pulled along the fill's rows (-x), never by more than the
  // largest shift; its points stay as many or more (long stitches split).
  double largest = 0;
  for (const Point& p : after) {
    EXPECT_LT(p.x, 25);
    EXPECT_GE(p.x, 25 - maxShift - 1e-9);
    largest = std::max(largest, 25 - p.x);
  }
  EXPECT_GT(largest, 0.05);
  EXPECT_GE(after.size(), before.size());
  // The appliqué is not moved, and the fill itself, sewn first, neither.
  EXPECT_EQ(pointsOf(*moved, "patch"), pointsOf(*plain, "patch"));
  EXPECT_EQ(pointsOf(*moved, "fill"), pointsOf(*plain, "fill"));
  const json report = json::parse(moved->positionCompensationJson);
  EXPECT_EQ(report["modelVersion"], 1);
  bool lineReported = false;
  for (const json& o : report["objects"]) {
    EXPECT_NE(o["objectId"], "patch");
    EXPECT_LE(o["maxShiftMm"].get<double>(), maxShift + 1e-9);
    if (o["objectId"] == "line") lineReported = o["maxShiftMm"].get<double>() > 0.05;
  }
  EXPECT_TRUE(lineReported);
}

TEST(PositionCompensation, AFailureLeavesTheBlocksUnmoved) {
  // Objects 300 m apart need a stiffness grid beyond its limit.
  json p = design(settings(10));
  p["objects"].push_back(line("far", "red", {300000, 0}, {300010, 0}));
  auto project = model::projectFromJson(p);
  ASSERT_TRUE(project.ok());
  std::vector<plan::Notice> notices;
  auto blocks = assembleBlocks(*project, {}, model::defaultSnap(), notices);
  ASSERT_TRUE(blocks.ok());
  // Compensation writes into the blocks it is given, so a full copy is taken first to compare with
  // after the failure.
  const std::vector<ColorBlock> original = *blocks;
  auto report = compensatePositions(*project, *blocks, false, model::defaultSnap());
  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.error().message, "position.error.tooLarge");
  ASSERT_EQ(blocks->size(), original.size());
  for (std::size_t b = 0; b < original.size(); ++b) EXPECT_EQ((*blocks)[b].items, original[b].items);
}

TEST(PositionCompensation, TheGlyphsOfOneTextMoveByOneShift) {
  json lettering;
  for (const CorpusCase& c : compileCorpus()) {
    if (c.name == "lettering") lettering = c.payload["project"];
  }
  ASSERT_TRUE(lettering.is_object());
  // A dense fill beside the letters pulls them.
  json fill = square("fill", "red", {0, 10}, 44);
  fill["params"] = {{"mode", "fill"}, {"spacingMm", 0.4}, {"angleDeg", 90}, {"maxStitchLenMm", 3}};
  // Pull comes only from areas already sewn, so the fill goes to the front of the list, ahead of
  // the letters.
  lettering["objects"].insert(lettering["objects"].begin(), fill);
  auto plain = compile(lettering);
  lettering["positionCompensation"] = settings(10, 20, 2);
  auto moved = compile(lettering);
  ASSERT_TRUE(plain.ok() && moved.ok());
  // Set once, from the first point of T, and kept across the loop, so the points of E and X are
  // measured against T's shift and not merely against their own.
  std::optional<Point> shift;
  for (const char* id : {"T", "E", "X"}) {
    SCOPED_TRACE(id);
    const auto before = pointsOf(*plain, id), after = pointsOf(*moved, id);
    ASSERT_EQ(before.size(), after.size());
    ASSERT_FALSE(before.empty());
    for (std::size_t i = 0; i < before.size(); ++i) {
      const Point d = after[i] - before[i];
      if (!shift) shift = d;
      EXPECT_NEAR(d.x, shift->x, 1e-9);
      EXPECT_NEAR(d.y, shift->y, 1e-9);
    }
  }
  // Equal shifts of zero would satisfy the loop, so the common shift must also have a real length.
  EXPECT_GT(geometry::length(*shift), 0.01);
}

}  // namespace
}  // namespace engine::compile
