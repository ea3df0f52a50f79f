#include "engine/stitch/fill/fill_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "engine/compile/design_compile.h"
#include "engine/compile/test_projects.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/region_index.h"
#include "engine/model/defaults.h"
#include "engine/stitch/fill/cover_thin.h"
#include "engine/stitch/fill/fill_shape.h"
#include "engine/stitch/fill/travel.h"

namespace engine::stitch::fill {
namespace {

using compile::testing::XY;
using nlohmann::json;

json fillObject(const std::string& id, const std::string& color, const std::vector<XY>& corners, json params) {
  json object = compile::testing::runningObject(id, color, corners, true);
  params["mode"] = "fill";
  object["params"] = params;
  return object;
}

const json kFill = {{"angleDeg", 30}, {"spacingMm", 0.4}, {"maxStitchLenMm", 4}, {"underlay", "none"}};

// The runs the compile gives the object `id` of a project of the objects.
compile::Items compiledRuns(const std::vector<json>& objects, const std::string& id) {
  auto project = model::projectFromJson(compile::testing::project(objects));
  EXPECT_TRUE(project.ok());
  compile::Items items;
  compile::CompileOptions options;
  options.onObjectRuns = [&](const model::DesignObject& o, const compile::Items& i) {
    if (o.id == id) items = i;
  };
  EXPECT_TRUE(compile::compileDesign(*project, options, model::defaultSnap()).ok());
  return items;
}

double sewnLength(const compile::Items& items) {
  double length = 0;
  for (const compile::PlanItem& i : items) length += geometry::polylineLength(i.points, false);
  return length;
}

TEST(FillItems, FillObjectsCompileIntoPlansInsideTheirShapes) {
  const json square = fillObject("a", "red", {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, kFill);
  const json next = fillObject("b", "red", {{30, 0}, {45, 0}, {45, 15}, {30, 15}}, kFill);
  auto project = model::projectFromJson(compile::testing::project({square, next}));
  ASSERT_TRUE(project.ok());
  auto plan = compile::compileDesign(*project, {}, model::defaultSnap());
  ASSERT_TRUE(plan.ok()) << plan.error().detail;
  std::size_t stitches = 0, trims = 0;
  const geometry::RegionIndex a(prepareFillShape(project->objects[0].path).rings);
  const geometry::RegionIndex b(prepareFillShape(project->objects[1].path).rings);
  for (const plan::Stitch& s : plan->stitches) {
    if (s.cmd == plan::Command::Trim) ++trims;
    if (s.cmd != plan::Command::Stitch) continue;
    ++stitches;
    const geometry::Point p{s.x, s.y};
    EXPECT_TRUE(a.contains(p) || b.contains(p) || std::min(a.distance(p), b.distance(p)) < 0.1) << p.x << "," << p.y;
  }
  EXPECT_GT(stitches, 400u);  // about 250 and 150 needle points of rows, and travel
  EXPECT_LE(trims, 1u);
}

TEST(FillItems, TheDefaultFillObjectCompilesWithItsUnderlay) {
  const json params = model::modeDefaults("fill");
  ASSERT_EQ(params["underlay"], "zigzag");
  auto project = model::projectFromJson(
      compile::testing::project({fillObject("f", "red", {{0, 0}, {30, 0}, {30, 20}, {0, 20}}, params)}));
  ASSERT_TRUE(project.ok());
  auto plan = compile::compileDesign(*project, {}, model::defaultSnap());
  ASSERT_TRUE(plan.ok()) << plan.error().detail;
  // Rows 0.24 mm apart over 30 x 20 mm, and the underlay's rows 2 mm apart.
  EXPECT_GT(plan->stats.stitchCount, 30 / 0.24 * 2);
}

TEST(FillItems, AGradientPairCompilesAsTwoColoursOfOneDesign) {
  const std::vector<XY> square = {{0, 0}, {40, 0}, {40, 20}, {0, 20}};
  json first = kFill, second = kFill;
  first["angleDeg"] = second["angleDeg"] = 0;
  first["gradient"] = {{"colorId", "blue"}, {"position", 0.5}, {"width", 0.4}};
  second["gradient"] = {{"colorId", "blue"}, {"position", 0.5}, {"width", 0.4}, {"part", 2}};
  auto project = model::projectFromJson(
      compile::testing::project({fillObject("a", "red", square, first), fillObject("b", "blue", square, second)}));
  ASSERT_TRUE(project.ok());
  auto plan = compile::compileDesign(*project, {}, model::defaultSnap());
  ASSERT_TRUE(plan.ok()) << plan.error().detail;
  ASSERT_EQ(plan->threadOrder.size(), 2u);
  EXPECT_EQ(plan->threadOrder[0].id, "red");
  EXPECT_EQ(plan->threadOrder[1].id, "blue");
  // The red part keeps to the left of the band's far edge, the blue to the right of its near edge.
  ASSERT_EQ(plan->owners.size(), 2u);
  for (std::size_t part = 0; part < 2; ++part) {
    double low = INFINITY, high = -INFINITY;
    for (std::size_t i = plan->owners[part].start; i < plan->owners[part].end; ++i) {
      if (plan->stitches[i].cmd != plan::Command::Stitch) continue;
      low = std::min(low, plan->stitches[i].x);
      high = std::max(high, plan->stitches[i].x);
    }
    if (part == 0) {
      EXPECT_LT(low, 1);
      EXPECT_LT(high, 28 + 1.7);
    } else {
      EXPECT_GT(low, 12 - 1.7);
      EXPECT_GT(high, 39);
    }
  }
}

TEST(FillItems, CoverThinLeavesOutWhatALaterFillCoversAndTravelsUnderIt) {
  json params = kFill;
  params["angleDeg"] = 0;
  params["coverThin"] = true;
  json strip = fillObject("strip", "blue", {{18, -2}, {22, -2}, {22, 22}, {18, 22}}, kFill);
  for (const bool covered : {false, true}) {
    SCOPED_TRACE(covered ? "under a strip" : "alone");
    std::vector<json> objects = {fillObject("f", "red", {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, params)};
    if (covered) objects.push_back(strip);
    auto project = model::projectFromJson(compile::testing::project(objects));
    ASSERT_TRUE(project.ok());
    compile::Items items;
    compile::CompileOptions options;
    options.onObjectRuns = [&](const model::DesignObject& o, const compile::Items& i) {
      if (o.id == "f") items = i;
    };
    ASSERT_TRUE(compile::compileDesign(*project, options, model::defaultSnap()).ok());
    // Rows along x: a stitch inside the strip and its 0.75 mm margin is
    // travel (left and right of it the fill sews), one run links both halves.
    std::size_t inStrip = 0, left = 0, right = 0;
    ASSERT_EQ(items.size(), 1u);
    for (const geometry::Point& q : items[0].points) {
      if (q.x > 17.3 && q.x < 22.7) ++inStrip;
      if (q.x < 17) ++left;
      if (q.x > 23) ++right;
    }
    EXPECT_GT(left, 100u);
    EXPECT_GT(right, 100u);
    if (covered) {
      EXPECT_LT(inStrip, 20u);
    } else {
      EXPECT_GT(inStrip, 40u);
    }
  }
}

// A cover-thin fill with underlay sewed each part's underlay in turn, then
// went back to the first part for the cover, with no travel planned between
// them. Now one underlay for all parts is routed across the covered strips
// and led into the cover.
TEST(FillItems, CoverThinUnderlayIsRoutedAcrossThePartsIntoTheCover) {
  json params = kFill;
  params["angleDeg"] = 0;
  params["coverThin"] = true;
  params["underlay"] = "zigzag";
  std::vector<json> objects = {fillObject("f", "red", {{0, 0}, {50, 0}, {50, 20}, {0, 20}}, params),
                               fillObject("s1", "blue", {{14, -2}, {18, -2}, {18, 22}, {14, 22}}, kFill),
                               fillObject("s2", "blue", {{32, -2}, {36, -2}, {36, 22}, {32, 22}}, kFill)};
  auto project = model::projectFromJson(compile::testing::project(objects));
  ASSERT_TRUE(project.ok());
  const ObjectList later{&project->objects[1], &project->objects[2]};
  std::vector<geometry::Line> cover, underlay;
  FillContext context;
  context.captureCover = [&](const std::vector<geometry::Line>& runs) { cover = runs; };
  context.captureUnderlay = [&](const std::vector<geometry::Line>& runs) { underlay = runs; };
  auto runs = coverThinFill(project->objects[0], later, context);
  ASSERT_TRUE(runs.ok());
  // The underlay is one run, led into the cover's first run: it adds no run.
  ASSERT_EQ(underlay.size(), 1u);
  ASSERT_FALSE(cover.empty());
  EXPECT_EQ(runs->size(), cover.size());
  EXPECT_EQ(runs->front().front(), underlay.front().front());
  // It reaches all three parts.
  double left = INFINITY, right = -INFINITY;
  for (const geometry::Line& u : underlay) {
    for (const geometry::Point& q : u) {
      left = std::min(left, q.x);
      right = std::max(right, q.x);
    }
  }
  EXPECT_LT(left, 13);
  EXPECT_GT(right, 37);
}

// A U whose arms a later fill bridges at their tops, entered from above
// its left arm: the underlay's travel to the right arm passes under the
// bridge instead of round the U's foot, and no stitch leaves the U and the
// bridge.
TEST(FillItems, UnderlayTravelPassesUnderALaterObject) {
  const std::vector<XY> u = {{0, 0}, {40, 0}, {40, 50}, {28, 50}, {28, 12}, {12, 12}, {12, 50}, {0, 50}};
  const json bridge = fillObject("b", "blue", {{6, 40}, {34, 40}, {34, 48}, {6, 48}}, kFill);
  const json lead = compile::testing::line("l", "red", {-4, 55}, {6, 55});
  const geometry::RegionIndex shape(
      geometry::Rings{{{0, 0}, {40, 0}, {40, 50}, {28, 50}, {28, 12}, {12, 12}, {12, 50}, {0, 50}}});
  const geometry::RegionIndex cover(geometry::Rings{{{6, 40}, {34, 40}, {34, 48}, {6, 48}}});
  for (const std::string underlay : {"zigzag", "centerWalk"}) {
    SCOPED_TRACE(underlay);
    json params = kFill;
    params["angleDeg"] = 0;
    params["underlay"] = underlay;
    const compile::Items alone = compiledRuns({lead, fillObject("f", "red", u, params)}, "f");
    const compile::Items bridged = compiledRuns({lead, fillObject("f", "red", u, params), bridge}, "f");
    ASSERT_EQ(bridged.size(), 1u);
    std::size_t between = 0;
    for (const geometry::Point& q : bridged[0].points) {
      between += q.x > 12.5 && q.x < 27.5;
      EXPECT_TRUE(shape.contains(q) || cover.contains(q) || shape.distance(q) < 0.1) << q.x << ", " << q.y;
    }
    EXPECT_GT(between, 0u);
    EXPECT_LT(sewnLength(bridged), sewnLength(alone) - 40);  // about twice the arm's 38 mm, less the bridge
  }
}

// A cover-thin fill left in nine parts by a grid of later strips: the
// parts are spliced through the strips by routes there and back, which are
// moved apart instead of stacking along one line (about 11 % of the travel
// lay on travel sewn before, now under 5 %).
TEST(FillItems, CoverThinSpliceRoutesDoNotStack) {
  const std::vector<std::array<double, 4>> strips = {
      {18, -2, 22, 62}, {38, -2, 42, 62}, {-2, 18, 62, 22}, {-2, 38, 62, 42}};
  for (const double angle : {0.0, 90.0}) {
    SCOPED_TRACE(angle);
    json params = kFill;
    params["angleDeg"] = angle;
    params["coverThin"] = true;
    std::vector<json> objects = {fillObject("f", "red", {{0, 0}, {60, 0}, {60, 60}, {0, 60}}, params)};
    for (const auto& [x0, y0, x1, y1] : strips) {
      objects.push_back(
          fillObject("s" + std::to_string(objects.size()), "blue", {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, kFill));
    }
    // Stitches inside the strips (and their margins) are travel.
    TravelSeparator sewn;
    double stacked = 0, travel = 0;
    for (const compile::PlanItem& i : compiledRuns(objects, "f")) {
      for (std::size_t k = 1; k < i.points.size(); ++k) {
        const geometry::Point a = i.points[k - 1], b = i.points[k], m = (a + b) * 0.5;
        const bool underStrip = std::any_of(strips.begin(), strips.end(), [&](const auto& r) {
          return m.x > r[0] - 0.8 && m.x < r[2] + 0.8 && m.y > r[1] - 0.8 && m.y < r[3] + 0.8;
        });
        if (!underStrip) continue;
        travel += geometry::distance(a, b);
        stacked += sewn.overlap(a, b);
        sewn.record(a, b);
      }
    }
    EXPECT_GT(travel, 200);
    EXPECT_LT(stacked, 0.07 * travel);
  }
}

}  // namespace
}  // namespace engine::stitch::fill
