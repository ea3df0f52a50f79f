/*
 * Runs the design checks on small designs built as JSON and compares the issues they return with
 * the expected keys, parameters and positions. Tests of single-object and ordering rules let the
 * design be compiled. Those for tiny stitches and thread piles pass a hand-made plan, so the
 * stitch positions are known exactly. Table cases compare whole key lists, so an extra, absent or
 * reordered issue fails them. The last tests cover number formatting, object footprints and the
 * JSON job interface, where a malformed plan must be refused.
 */
#include "engine/checks/design_checks.h"

#include <gtest/gtest.h>

#include "engine/checks/footprints.h"
#include "engine/compile/job_dispatch.h"
#include "engine/compile/test_projects.h"
#include "engine/model/snap.h"
#include "engine/plan/plan_pack.h"

namespace engine::checks {
namespace {

using compile::testing::line;
using compile::testing::project;
using compile::testing::runningObject;
using compile::testing::square;
using plan::Command;

// The parse result is dereferenced unchecked, so p must be a valid project; a broken fixture is
// not reported as a test failure here.
model::Project projectOf(const json& p) { return *model::projectFromJson(p); }

// Merges params over the ones the object already has: a key given here replaces the old value and
// the others stay. The object is taken by value, so a shared fixture is not changed.
json withParams(json object, const json& params) {
  for (const auto& [k, v] : params.items()) object["params"][k] = v;
  return object;
}

// Keeps order and duplicates, so comparing the result checks both the sequence and the number of
// issues.
std::vector<std::string> keysOf(const std::vector<Issue>& issues) {
  std::vector<std::string> keys;
  for (const Issue& i : issues) keys.push_back(i.messageKey);
  return keys;
}

// A design that does not compile marks the test failed but still returns an empty list, so the
// caller carries on. Callers that index the result should assert its size or keys first.
std::vector<Issue> analyze(const json& p, const plan::StitchPlan* plan = nullptr, BadAngleSetting badAngle = {}) {
  auto issues = analyzeDesign(projectOf(p), badAngle, plan, model::defaultSnap());
  EXPECT_TRUE(issues) << issues.error().message;
  return issues ? *issues : std::vector<Issue>{};
}

// A plan of stitch commands owned by one object.
plan::StitchPlan planOf(const std::vector<Point>& points, const std::string& owner) {
  // points must not be empty, because the closing End repeats the last point. The owner's range
  // excludes its end index, so it covers the stitches but not that End.
  plan::StitchPlan plan;
  for (const Point& p : points) plan.stitches.push_back({p.x, p.y, Command::Stitch});
  plan.stitches.push_back({points.back().x, points.back().y, Command::End});
  plan.owners = {{0, points.size(), owner}};
  return plan;
}

TEST(DesignChecks, PerObjectRules) {
  json hoop100 = {{"name", "100"}, {"widthMm", 100}, {"heightMm", 100}};
  const json denseFill = withParams(square("f", "red", {0, 0}, 6), {{"mode", "fill"}, {"spacingMm", 0.12}});
  const json fill = withParams(square("f", "red", {0, 0}, 6), {{"mode", "fill"}, {"spacingMm", 0.15}});
  // Its spacing of 0.1 mm is tighter than the 0.12 mm reported for the fill, so only the foam
  // setting can account for the empty result.
  const json foam =
      withParams(line("s", "red", {0, 0}, {10, 0}), {{"mode", "satin"}, {"spacingMm", 0.1}, {"foam", true}});
  // An empty key list means that no check at all may fire, so each fixture has to stay clear of
  // the other rules too.
  const struct {
    const char* name;
    std::vector<json> objects;
    std::vector<std::string> keys;
    json params;  // of the first issue
  } cases[] = {
      {"spacing 0.12 is dense", {denseFill}, {"check.dense"}, {{"name", "Object f"}, {"mm", "0.12"}}},
      {"spacing 0.15 is not", {fill}, {}, {}},
      {"foam satin is never dense", {foam}, {}, {}},
      {"exactly the hoop's size", {line("a", "red", {-50, -50}, {50, 50})}, {}, {}},
      {"0.06 mm beyond the hoop",
       {line("a", "red", {-50, 0}, {50.06, 0})},
       {"check.outsideHoop"},
       {{"name", "Object a"}}},
      {"no stitches", {runningObject("e", "red", {{3, 3}})}, {"check.empty"}, {{"name", "Object e"}}},
      {"a copy on top of an earlier line",
       {square("a", "red", {-15, -15}, 30), square("b", "blue", {-15, -15}, 30)},
       {"check.overlap"},
       {{"name", "Object b"}, {"pct", "100"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json p = project(c.objects);
    // The hoop is centred on the origin, so 100 mm allows x from -50 to 50. A line reaching both
    // limits passes, while one ending at 50.06 is reported.
    p["hoop"] = hoop100;
    const std::vector<Issue> issues = analyze(p);
    EXPECT_EQ(keysOf(issues), c.keys);
    if (!issues.empty()) EXPECT_EQ(issues[0].messageParams, c.params);
  }
}

// Uses the project's own hoop instead of the 100 mm one. The line starts inside it, so the
// reported point must be the far end at x = 130, not the first stitch.
TEST(DesignChecks, OutsideHoopPointsAtTheFarthestStitch) {
  json p = project({line("a", "red", {0, 0}, {130, 0})});
  const std::vector<Issue> issues = analyze(p);
  ASSERT_EQ(keysOf(issues), std::vector<std::string>{"check.outsideHoop"});
  EXPECT_EQ(issues[0].severity, "error");
  EXPECT_DOUBLE_EQ(issues[0].at.x, 130);
}

// Nine stitches 0.2 mm apart make eight moves and are reported; eight stitches make seven and are
// not.
TEST(DesignChecks, MicroSeriesNeedEightShortMoves) {
  const json p = project({line("a", "red", {0, 0}, {3, 0})});
  for (int stitches : {9, 8}) {
    SCOPED_TRACE(stitches);
    std::vector<Point> points;
    for (int i = 0; i < stitches; ++i) points.push_back({0.2 * i, 0});
    const plan::StitchPlan plan = planOf(points, "a");
    const std::vector<Issue> issues = analyze(p, &plan);
    if (stitches == 8) {
      EXPECT_TRUE(issues.empty());
      continue;
    }
    ASSERT_EQ(keysOf(issues), std::vector<std::string>{"check.microSeries"});
    // n counts the eight moves, not the nine stitches.
    EXPECT_EQ(issues[0].messageParams, json({{"name", "Object a"}, {"n", "8"}, {"x", "2"}, {"y", "0"}}));
    EXPECT_EQ(issues[0].objectId, "a");
  }
  // A trim ends the series; a jump does not.
  std::vector<Point> points;
  // Ten stitches make nine short moves, enough for an issue if unbroken. Cutting after the fourth
  // stitch leaves three moves before the cut and at most six after it, so neither side reaches
  // eight.
  for (int i = 0; i < 10; ++i) points.push_back({0.2 * i, 0});
  plan::StitchPlan trimmed = planOf(points, "a"), jumped = trimmed;
  trimmed.stitches.insert(trimmed.stitches.begin() + 4, {0.6, 0, Command::Trim});
  jumped.stitches.insert(jumped.stitches.begin() + 4, {0.6, 0, Command::Jump});
  // The inserted command shifts the later indices, so the range from planOf would stop one short
  // of the last stitch. Both plans drop their owners instead.
  trimmed.owners = jumped.owners = {};
  EXPECT_TRUE(analyze(p, &trimmed).empty());
  EXPECT_EQ(keysOf(analyze(p, &jumped)), std::vector<std::string>{"check.microSeries"});
}

// Over a 3 mm square on the line, 40 passes lay 40 × 3 = 120 mm on 9 mm², or 13.3 mm/mm², which is
// above 12. Thirty passes give 10 and stay below.
TEST(DesignChecks, ThreadPileNeedsAboutTwelveMillimetresPerSquareMillimetre) {
  const json p = project({line("a", "red", {0, 0}, {5, 0})});
  for (int passes : {40, 30}) {
    SCOPED_TRACE(passes);
    std::vector<Point> points;
    // One point more than passes, since n + 1 points make n moves. Each move is 5 mm long, which
    // keeps the tiny-stitch check quiet.
    for (int i = 0; i <= passes; ++i) points.push_back({i % 2 ? 5.0 : 0.0, 0});
    const plan::StitchPlan plan = planOf(points, "a");
    const std::vector<Issue> issues = analyze(p, &plan);
    if (passes == 30) {
      EXPECT_TRUE(issues.empty());
      continue;
    }
    ASSERT_EQ(keysOf(issues), std::vector<std::string>{"check.threadPile"});
    EXPECT_EQ(issues[0].severity, "error");
    EXPECT_EQ(issues[0].messageParams["mult"], "3");  // 13.3 mm/mm² over 4.2
  }
  // Piles on two spots of one object become one group.
  std::vector<Point> points;
  // The first run ends at x = 0, where the second starts 20 mm away, so a single move links the
  // piles and they remain two separate spots.
  for (int i = 0; i <= 40; ++i) points.push_back({i % 2 ? 5.0 : 0.0, 0});
  for (int i = 0; i <= 40; ++i) points.push_back({i % 2 ? 5.0 : 0.0, 20});
  const plan::StitchPlan two = planOf(points, "a");
  const std::vector<Issue> grouped = analyze(p, &two);
  ASSERT_EQ(keysOf(grouped), std::vector<std::string>{"check.threadPileGroup"});
  EXPECT_EQ(grouped[0].messageParams["n"], "2");
}

TEST(DesignChecks, DirectionLengthAndOrderRules) {
  // Each stitch goes 5 mm right and 8.66 mm towards negative y, and must count as 60 degrees, not
  // 120: angles are measured with negative y pointing up. Both stitches are 10 mm long, which is
  // not yet too long for a manual stitch.
  const json manual60 =
      withParams(runningObject("m", "red", {{0, 0}, {5, -8.660254}, {10, -17.320508}}), {{"mode", "manual"}});
  // With splitLong off, the 15 mm stitch stays in one piece for the length check to find.
  const json longManual =
      withParams(runningObject("l", "red", {{0, 0}, {15, 0}}), {{"mode", "manual"}, {"splitLong", false}});
  json gradient =
      withParams(runningObject("g", "red", {{0, 0}, {30, 0}, {30, 2}, {0, 2}}, true),
                 {{"mode", "fill"}, {"gradient", {{"colorId", "blue"}, {"position", 0.5}, {"width", 0.2}}}});
  // The second part is a copy with its own id, tied to the first through genId. Listing it before
  // g makes it sew first. The pair yields one order issue and one size issue, not one for each
  // object.
  json partner = gradient;
  partner["id"] = "g2";
  partner["genId"] = "g";
  partner["params"]["gradient"]["part"] = 2;
  // The 20 mm square covers the whole line from (5, 10) to (15, 10), so only the order of the two
  // objects decides whether there is an issue.
  json cover = withParams(square("ap", "red", {0, 0}, 20), {{"mode", "applique"}});
  const struct {
    const char* name;
    std::vector<json> objects;
    BadAngleSetting badAngle;
    std::vector<std::string> keys;
  } cases[] = {
      {"stitches at 60 degrees", {manual60}, {true, 55, 75}, {"check.badAngle"}},
      {"the check switched off", {manual60}, {false, 55, 75}, {}},
      {"a wrapping range", {manual60}, {true, 170, 61}, {"check.badAngle"}},
      {"a 15 mm manual stitch", {longManual}, {}, {"check.longManual"}},
      {"a gradient of five rows, its second part first",
       {partner, gradient},
       {},
       {"check.gradientOrder", "check.gradientTooSmall"}},
      {"an appliqué sewn over a line", {line("u", "blue", {5, 10}, {15, 10}), cover}, {}, {"check.appliqueOrder"}},
      {"an appliqué sewn first", {cover, line("u", "blue", {5, 10}, {15, 10})}, {}, {}},
  };
  // The range from 170 to 61 wraps past 180, so it takes in 170 to 180 and 0 to 61, which includes
  // 60.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keysOf(analyze(project(c.objects), nullptr, c.badAngle)), c.keys);
  }
  const std::vector<Issue> angled = analyze(project({manual60}), nullptr, {true, 55, 75});
  ASSERT_EQ(angled.size(), 1u);
  EXPECT_EQ(angled[0].messageParams, json({{"name", "Object m"}, {"pct", "100"}, {"from", "55"}, {"to", "75"}}));
  EXPECT_EQ(analyze(project({longManual}))[0].messageParams["mm"], "15.0");
  // The gradient is alone here, so no order issue comes first and index 0 is the size issue.
  EXPECT_EQ(analyze(project({gradient}))[0].messageParams["rows"], "5");
}

TEST(DesignChecks, SymmetryCopiesOfDifferentVariantsMustNotOverlap) {
  // Sets the three symmetry fields. Two copies are compared only when linkId is equal and variant
  // differs, so the cases change one of these at a time.
  const auto copy = [](json o, const std::string& link, int variant) {
    o["symmetry"] = {{"linkId", link}, {"sourceId", "src"}, {"variant", variant}};
    return o;
  };
  const json a = copy(line("a", "red", {0, 0}, {10, 0}), "L", 0);
  const json fillA = copy(withParams(square("fa", "red", {0, 0}, 10), {{"mode", "fill"}}), "L", 0);
  // This square spans x from 9 to 19 and the first from 0 to 10, so they share a strip of 1 mm by
  // 10 mm. The one starting at x = 10 shares only an edge, with no area.
  const json fillB = copy(withParams(square("fb", "red", {9, 0}, 10), {{"mode", "fill"}}), "L", 1);
  const json touching = copy(withParams(square("fc", "red", {10, 0}, 10), {{"mode", "fill"}}), "L", 1);
  const struct {
    const char* name;
    std::vector<json> objects;
    std::size_t overlaps;
  } cases[] = {
      {"collinear lines sharing 5 mm", {a, copy(line("b", "red", {5, 0}, {20, 0}), "L", 1)}, 1},
      {"lines sharing 0.1 mm", {a, copy(line("b", "red", {9.9, 0}, {20, 0}), "L", 1)}, 0},
      {"the same variant", {a, copy(line("b", "red", {5, 0}, {20, 0}), "L", 0)}, 0},
      {"another link", {a, copy(line("b", "red", {5, 0}, {20, 0}), "M", 1)}, 0},
      {"fills sharing 10 mm²", {fillA, fillB}, 1},
      {"fills touching along an edge", {fillA, touching}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t found = 0;
    for (const Issue& i : analyze(project(c.objects))) {
      // Other checks may also report objects lying on each other, so only the symmetry key is
      // counted.
      if (i.messageKey != "symmetry.overlap") continue;
      ++found;
      EXPECT_EQ(i.objectId, c.objects[1]["id"]);  // the later copy
    }
    EXPECT_EQ(found, c.overlaps);
  }
}

TEST(DesignChecks, IssuesComeInCheckOrderEveryTime) {
  // The square f is too dense and reaches x = 105, beyond the hoop, so one object yields two
  // issues. The single-point object e sews nothing.
  const json p = project({withParams(square("f", "red", {95, 0}, 10), {{"mode", "fill"}, {"spacingMm", 0.12}}),
                          line("a", "red", {0, 0}, {5, 0}), runningObject("e", "red", {{3, 3}})});
  std::vector<Point> points;
  for (int i = 0; i <= 40; ++i) points.push_back({i % 2 ? 5.0 : 0.0, 0});
  // Twelve stitches 0.1 mm apart make eleven short moves. They start at x = 6, just past the pile,
  // so the plan holds both plan problems.
  for (int i = 0; i < 12; ++i) points.push_back({6 + 0.1 * i, 0});
  const plan::StitchPlan plan = planOf(points, "a");
  const std::vector<Issue> first = analyze(p, &plan);
  EXPECT_EQ(keysOf(first), (std::vector<std::string>{"check.dense", "check.outsideHoop", "check.empty",
                                                     "check.threadPile", "check.microSeries"}));
  // Compares the full JSON of a second run, so parameters and positions must repeat as well as the
  // keys.
  EXPECT_EQ(issuesJson(analyze(p, &plan)), issuesJson(first));
}

// Halves go towards plus infinity: 2.5 gives 3 but -2.5 gives -2. A negative value that rounds to
// zero loses its sign, so -0.04 gives 0.0.
TEST(DesignChecks, NumbersAsThePageWritesThem) {
  const struct {
    double v;
    int decimals;
    const char* text;
  } cases[] = {{0.12, 2, "0.12"}, {0.1, 2, "0.10"},  {15, 1, "15.0"},    {13.33, 0, "13"},         {2.5, 0, "3"},
               {-2.5, 0, "-2"},   {-0.04, 1, "0.0"}, {0.005, 2, "0.01"}, {1234.5678, 2, "1234.57"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fixedText(c.v, c.decimals), c.text);
  }
}

TEST(Footprints, StitchExtentOrPathBounds) {
  const model::Snap snap = model::defaultSnap();
  auto lineObject = *model::designObjectFromJson(line("a", "red", {2, 3}, {12, 3}));
  auto box = footprintOf(lineObject, snap);
  ASSERT_TRUE(box);
  EXPECT_DOUBLE_EQ(box->minX, 2);
  EXPECT_DOUBLE_EQ(box->maxX, 12);
  EXPECT_DOUBLE_EQ(box->minY, 3);
  // A hidden object sews nothing: its path's extent stands in.
  json hidden = square("h", "red", {0, 0}, 4);
  hidden["visible"] = false;
  hidden["params"]["mode"] = "none";
  auto hiddenBox = footprintOf(*model::designObjectFromJson(hidden), snap);
  ASSERT_TRUE(hiddenBox);
  EXPECT_DOUBLE_EQ(hiddenBox->maxX, 4);
  EXPECT_DOUBLE_EQ(hiddenBox->maxY, 4);

  // The job returns one box per object in the order sent. A horizontal line gives a box of zero
  // height, which is still a valid footprint.
  const compile::JobReply r =
      compile::dispatchJob({{"kind", "footprints"}, {"objects", {line("a", "red", {2, 3}, {12, 3}), hidden}}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.result[0], json({{"minX", 2.0}, {"minY", 3.0}, {"maxX", 12.0}, {"maxY", 3.0}}));
  EXPECT_EQ(r.result[1]["maxX"], 4.0);
}

TEST(AnalyzeJob, ReadsThePlanInPlainListsAndRefusesBrokenOnes) {
  const json p = project({line("a", "red", {0, 0}, {5, 0})});
  json plan = {
      {"xy", json::array()},
      {"commands", json::array()},
      {"meta",
       {{"threadOrder", json::array()}, {"stopHints", json::array()}, {"stats", plan::statsJson(plan::PlanStats{})}}},
      {"owners", {{{"start", 0}, {"end", 41}, {"objectId", "a"}}}}};
  // xy is one flat list of x and y in turn, so each stitch adds two numbers there and one command.
  // The 41 stitches match the owner's exclusive end of 41.
  for (int i = 0; i <= 40; ++i) {
    plan["xy"].push_back(i % 2 ? 5.0 : 0.0);
    plan["xy"].push_back(0.0);
    plan["commands"].push_back(0);
  }
  const compile::JobReply piles =
      compile::dispatchJob({{"kind", "analyze"}, {"project", p}, {"plan", plan}, {"badAngle", nullptr}});
  ASSERT_TRUE(piles.ok) << piles.error << piles.diagnostic.dump();
  ASSERT_EQ(piles.result["value"].size(), 1u);
  EXPECT_EQ(piles.result["value"][0]["messageKey"], "check.threadPile");
  EXPECT_EQ(piles.result["value"][0]["at"], json({{"x", 2.0}, {"y", 0.0}}));
  EXPECT_TRUE(piles.result.contains("seed"));

  // Without a plan the design is compiled: one clean line has no problems.
  const compile::JobReply compiled = compile::dispatchJob({{"kind", "analyze"}, {"project", p}});
  ASSERT_TRUE(compiled.ok) << compiled.error;
  EXPECT_EQ(compiled.result["value"], json::array());

  // Three ways to break a plan: no meta, an owner range ending at 99 with only 41 stitches, and a
  // value that is not an object. Each must stop at validation instead of falling back to compiling
  // the design.
  json noMeta = plan, badOwner = plan;
  noMeta.erase("meta");
  badOwner["owners"][0]["end"] = 99;
  for (const json& broken : {noMeta, badOwner, json("x")}) {
    const compile::JobReply r = compile::dispatchJob({{"kind", "analyze"}, {"project", p}, {"plan", broken}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.diagnostic["stage"], "validation");
  }
}

}  // namespace
}  // namespace engine::checks
