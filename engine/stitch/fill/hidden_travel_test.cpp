#include "engine/stitch/fill/hidden_travel.h"

#include <gtest/gtest.h>

#include "engine/compile/design_compile.h"
#include "engine/compile/object_compile.h"
#include "engine/geometry/region_index.h"
#include "engine/model/defaults.h"
#include "engine/stitch/fill/corridor_router.h"

namespace engine::stitch::fill {
namespace {

using nlohmann::json;

json anchors(const std::vector<Point>& pts) {
  json a = json::array();
  for (const Point& p : pts) a.push_back({{"p", {{"x", p.x}, {"y", p.y}}}, {"hIn", nullptr}, {"hOut", nullptr}});
  return a;
}

model::DesignObject object(const std::string& id, const std::vector<Point>& pts, bool closed, json params) {
  json j = {
      {"id", id},         {"name", id},
      {"colorId", "red"}, {"path", {{"subpaths", json::array({{{"closed", closed}, {"anchors", anchors(pts)}}})}}},
      {"params", params}, {"visible", true}};
  auto o = model::designObjectFromJson(j);
  EXPECT_TRUE(o.ok());
  return *o;
}

model::DesignObject rect(const std::string& id, double x0, double y0, double x1, double y1, json params) {
  return object(id, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true, params);
}

json fillParams(double spacing = 0.4) { return {{"mode", "fill"}, {"spacingMm", spacing}, {"maxStitchLenMm", 3}}; }
json satinParams(double width) { return {{"mode", "satin"}, {"widthMm", width}}; }

// The fill of the cases: 40 x 20 mm.
const model::DesignObject kFill = rect("fill", 0, 0, 40, 20, fillParams());

TEST(HideTravel, GapsUnderLaterCoversJoinAndOthersStay) {
  const model::DesignObject band = object("band", {{20, -2}, {20, 22}}, false, satinParams(4));
  const model::DesignObject openFill = rect("open", 18, -2, 22, 22, fillParams(2));
  const model::DesignObject denseFill = rect("dense", 18, -2, 22, 22, fillParams(0.4));
  const model::DesignObject ell = object("ell", {{20, -2}, {20, 10}, {38, 10}}, false, satinParams(4));
  struct Case {
    const char* name;
    const model::DesignObject* cover;
    Point from, to;
    std::size_t runs;
  };
  const Case cases[] = {
      {"under the satin band: joined straight", &band, {19, 10}, {21, 12}, 1},
      {"half outside the band: stays a gap", &band, {15, 10}, {21, 10}, 2},
      {"under a later fill spaced 2 mm: hides nothing", &openFill, {19, 10}, {21, 12}, 2},
      {"under a dense later fill: joined", &denseFill, {19, 10}, {21, 12}, 1},
      {"a long gap under the band: sewn in short stitches", &band, {19, 3}, {21, 17}, 1},
      {"round the corner of a bent band: routed inside it", &ell, {19, 2}, {36, 9.5}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs of one point each: what joins them is the travel alone.
    const auto out = hideTravel({{c.from}, {c.to}}, kFill, {c.cover}, 3);
    ASSERT_EQ(out.size(), c.runs);
    if (c.runs != 1) continue;
    EXPECT_EQ(out[0].front(), c.from);
    EXPECT_EQ(out[0].back(), c.to);
    const double gap = geometry::distance(c.from, c.to);
    EXPECT_GE(out[0].size(), static_cast<std::size_t>(std::ceil(gap / 3)) + 1);
    for (std::size_t i = 1; i < out[0].size(); ++i) {
      EXPECT_LE(geometry::distance(out[0][i - 1], out[0][i]), 3 + 1e-9);
    }
  }
}

TEST(HideTravel, GapsPastTheObjectsBudgetStayGaps) {
  // Every gap goes round the corner of a bent band: one routed search each.
  const model::DesignObject ell = object("ell", {{20, -2}, {20, 10}, {38, 10}}, false, satinParams(4));
  const std::size_t gaps = kHiddenTravelBudget + 100;
  std::vector<Line> runs;
  for (std::size_t i = 0; i <= gaps; ++i) runs.push_back({i % 2 ? Point{36, 9.5} : Point{19, 2}});
  const auto out = hideTravel(runs, kFill, {&ell}, 3);
  EXPECT_EQ(out.size(), 101u);  // the first 2,000 gaps joined into one run, the last 100 left
}

TEST(HideTravel, RefusesTravelAlongTheFillsOwnOutline) {
  // A band along the top edge covers a 15 mm gap that runs on the outline.
  const model::DesignObject edge = object("edge", {{-2, 0}, {42, 0}}, false, satinParams(3));
  const std::vector<Line> runs = {{{5, 10}, {10, 0.2}}, {{25, 0.2}, {35, 10}}};
  EXPECT_EQ(hideTravel(runs, kFill, {&edge}, 3).size(), 2u);
  // The same band 5 mm in: 15 mm along it, but away from the outline.
  const model::DesignObject inner = object("inner", {{-2, 5}, {42, 5}}, false, satinParams(3));
  const std::vector<Line> inside = {{{5, 10}, {10, 5}}, {{25, 5}, {35, 10}}};
  EXPECT_EQ(hideTravel(inside, kFill, {&inner}, 3).size(), 1u);
}

TEST(HiddenTravelBetween, AnswersOnlyAWholeRoute) {
  const model::DesignObject band = object("band", {{20, -2}, {20, 22}}, false, satinParams(4));
  const auto route = hiddenTravelBetween({19, 5}, {21, 15}, kFill, {&band}, 2.5);
  ASSERT_TRUE(route.has_value());
  EXPECT_EQ(route->front(), (Point{19, 5}));
  EXPECT_EQ(route->back(), (Point{21, 15}));
  EXPECT_FALSE(hiddenTravelBetween({19, 5}, {19.01, 5}, kFill, {&band}, 2.5).has_value());  // below 0.05 mm
  EXPECT_FALSE(hiddenTravelBetween({5, 5}, {21, 15}, kFill, {&band}, 2.5).has_value());     // not covered
}

TEST(CorridorRouter, RoutesInsideTheCorridorsOrFails) {
  // An L of two 4 mm wide arms.
  const geometry::Ring ell = {{0, 0}, {4, 0}, {4, 26}, {30, 26}, {30, 30}, {0, 30}};
  const geometry::RegionIndex index({ell});
  CorridorRouter router({{ell}}, 90);
  const auto route = router.route({2, 2}, {28, 28});
  ASSERT_TRUE(route.has_value());
  EXPECT_EQ(route->front(), (Point{2, 2}));
  EXPECT_EQ(route->back(), (Point{28, 28}));
  for (const Point& s : samplesAlong(*route, 0.3)) EXPECT_TRUE(index.contains(s)) << s.x << "," << s.y;
  EXPECT_LT(route->size(), 8u);  // pulled tight: a few corners, not every cell

  EXPECT_FALSE(CorridorRouter({{ell}}, 40).route({2, 2}, {28, 28}).has_value());  // longer than the maximum
  EXPECT_FALSE(router.route({2, 2}, {2, 2}).has_value());
  EXPECT_FALSE(router.route({20, 10}, {28, 28}).has_value());  // an end far outside
  EXPECT_FALSE(CorridorRouter({}, 90).route({2, 2}, {28, 28}).has_value());
  // Avoiding a ring laid along the vertical arm.
  const geometry::Ring wall = {{1.5, -1}, {2.5, -1}, {2.5, 27}, {1.5, 27}};
  EXPECT_FALSE(CorridorRouter({{ell}}, 90, wall).route({2, 2}, {28, 28}).has_value());
}

TEST(FillCoverSignature, FollowsTheCoversThatMatter) {
  const model::DesignObject band = object("band", {{20, -2}, {20, 22}}, false, satinParams(4));
  const model::DesignObject moved = object("band", {{25, -2}, {25, 22}}, false, satinParams(4));
  const model::DesignObject far = object("far", {{80, -2}, {80, 22}}, false, satinParams(4));
  const model::DesignObject open = rect("open", 18, -2, 22, 22, fillParams(2));
  const std::string none = fillCoverSignature(kFill, {});
  EXPECT_EQ(none, "-");
  EXPECT_NE(fillCoverSignature(kFill, {&band}), none);
  EXPECT_NE(fillCoverSignature(kFill, {&band}), fillCoverSignature(kFill, {&moved}));
  EXPECT_EQ(fillCoverSignature(kFill, {&far, &open}), none);
  EXPECT_EQ(fillCoverSignature(band, {&kFill}), "-");  // not a fill
  // Moving a later cover changes the fill's compile key.
  const model::Snap snap = model::defaultSnap();
  EXPECT_NE(compile::compileKey(kFill, snap, nullptr, nullptr, {&band}),
            compile::compileKey(kFill, snap, nullptr, nullptr, {&moved}));
}

}  // namespace
}  // namespace engine::stitch::fill

namespace engine::stitch::fill {
namespace {

// Two red fills 10 mm apart, optionally with a blue satin band over the gap
// sewn after both.
model::Project twoFills(bool band) {
  // Rows across x, so that the first fill can end on its side facing the second.
  json params = fillParams();
  params["angleDeg"] = 90;
  std::vector<model::DesignObject> objects = {rect("a", 0, 0, 20, 20, params), rect("b", 30, 0, 50, 20, params)};
  if (band) {
    objects.push_back(object("band", {{25, -2}, {25, 22}}, false, satinParams(14)));
    objects.back().colorId = "blue";
  }
  model::Project p;
  p.objects = objects;
  p.palette = {{"red", "#ff0000", "Red", false, std::nullopt}, {"blue", "#0000ff", "Blue", false, std::nullopt}};
  p.hoop = model::defaultHoop();
  return p;
}

TEST(FillContinuation, TheNextFillIsReachedUnderALaterCover) {
  for (const bool band : {false, true}) {
    SCOPED_TRACE(band ? "with the band" : "alone");
    compile::Items second;
    compile::CompileOptions options;
    options.onObjectRuns = [&](const model::DesignObject& o, const compile::Items& items) {
      if (o.id == "b") second = items;
    };
    auto plan = compile::compileDesign(twoFills(band), options, model::defaultSnap());
    ASSERT_TRUE(plan.ok());
    ASSERT_FALSE(second.empty());
    // Without the band the 10 mm gap is trimmed; with it the second fill
    // begins with a lead run from the needle that continues without a jump.
    EXPECT_EQ(second.front().continueFromPrevious, band);
    EXPECT_EQ(second.front().noTie, band);
    const auto trims = std::count_if(plan->stitches.begin(), plan->stitches.end(),
                                     [](const plan::Stitch& s) { return s.cmd == plan::Command::Trim; });
    EXPECT_EQ(trims, 1);  // alone between the fills; with the band only before its colour change
  }
}

}  // namespace
}  // namespace engine::stitch::fill
