#include "engine/stitch/quilt/quilt_after_applique.h"

#include <gtest/gtest.h>

#include "engine/checks/instances.h"
#include "engine/compile/design_compile.h"
#include "engine/compile/test_projects.h"
#include "engine/stitch/quilt/quilt_routes.h"

namespace engine::stitch::quilt {
namespace {

using compile::testing::project;
using compile::testing::square;
using geometry::Point;
using nlohmann::json;

// An appliqué square and a quilt over the same square, in one colour.
json design(const json& coverParams, const std::string& quiltColor = "red") {
  json applique = square("a", "red", {0, 0}, 30);
  applique["params"] = coverParams;
  applique["params"]["mode"] = "applique";
  json q = square("q", quiltColor, {0, 0}, 30);
  q["params"] = {{"mode", "quilt"}, {"pattern", "diamonds"}, {"sizeMm", 8}};
  return project({applique, q});
}

TEST(QuiltAfterApplique, JoinsWhereTheCoverEnded) {
  struct Case {
    const char* name;
    json project;
    bool joined;
  };
  const Case cases[] = {
      {"satin cover", design(json::object()), true},
      {"running cover", design({{"coverStitch", "running"}}), true},
      {"no cover", design({{"coverStitch", "none"}}), false},
      {"another colour", design(json::object(), "blue"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = model::projectFromJson(c.project);
    ASSERT_TRUE(p);
    auto plan = compile::compileDesign(*p, {}, model::defaultSnap());
    ASSERT_TRUE(plan) << plan.error().message;
    const bool noticed = std::any_of(plan->notices.begin(), plan->notices.end(), [](const plan::Notice& n) {
      return n.messageKey == "quilt.joinUnavailable" && n.objectId == "q";
    });
    EXPECT_EQ(noticed, !c.joined);
    // Joined: no trim between the cover and the quilt.
    const auto quiltStart =
        std::find_if(plan->owners.begin(), plan->owners.end(), [](const auto& r) { return r.objectId == "q"; });
    ASSERT_NE(quiltStart, plan->owners.end());
    bool trimmed = false;
    for (std::size_t i = quiltStart->start; i-- > 0 && plan->stitches[i].cmd != plan::Command::Stitch;) {
      trimmed |= plan->stitches[i].cmd == plan::Command::Trim;
    }
    if (c.joined) EXPECT_FALSE(trimmed);
  }
}

// A quilt sewn as one open run can be entered only at its two ends; the
// join then uses the route started at its first anchor, which returns there.
TEST(QuiltAfterApplique, SingleOpenRunIsRoutedFromItsFirstAnchor) {
  json q = square("q", "red", {0, 0}, 30);
  q["params"] = {{"mode", "quilt"}, {"pattern", "lines"}, {"sizeMm", 10}};
  auto p = model::projectFromJson(project({square("a", "red", {0, 0}, 30), q}));
  ASSERT_TRUE(p);
  model::DesignObject applique = p->objects[0], quiltObject = p->objects[1];
  applique.mode = "applique";
  applique.params = {{"mode", "applique"}, {"coverStitch", "running"}};
  auto routes = quiltRoutes(quiltObject.path, readQuiltParams(quiltObject.params));
  ASSERT_TRUE(routes);
  ASSERT_EQ(routes->size(), 1u);
  compile::Items items;
  items.push_back(compile::PlanItem::run(routes->front().points));
  ASSERT_GT(geometry::distance(items[0].points.front(), items[0].points.back()), 1);
  const Point needle{15, 0.3};
  ASSERT_FALSE(quiltJoin(items[0].points, needle, quiltObject.path, 0.8, 2.5));
  compile::PlanItem last = compile::PlanItem::run({{0, 0.3}, {15, 0.3}});
  ASSERT_TRUE(joinQuiltAfterApplique(applique, quiltObject, needle, &last, items));
  EXPECT_EQ(items[0].points.front(), needle);
  EXPECT_TRUE(items[0].continueFromPrevious);
}

// "Set start" on a quilt changed nothing: the plan and the preview began
// near the needle or at the middle stroke instead of the first anchor.
TEST(QuiltStart, ALockedQuiltBeginsAtItsFirstAnchor) {
  json q = compile::testing::runningObject("q", "red", {{30, 30}, {0, 30}, {0, 0}, {30, 0}}, true);
  q["params"] = {{"mode", "quilt"}, {"pattern", "diamonds"}, {"sizeMm", 8}};
  q["startLocked"] = true;
  // The needle ends next to (0, 0), far from the set start.
  auto p = model::projectFromJson(project({compile::testing::line("a", "red", {-10, -1}, {-1, -1}), q}));
  ASSERT_TRUE(p);
  auto plan = compile::compileDesign(*p, {}, model::defaultSnap());
  ASSERT_TRUE(plan) << plan.error().message;
  const auto range =
      std::find_if(plan->owners.begin(), plan->owners.end(), [](const auto& r) { return r.objectId == "q"; });
  ASSERT_NE(range, plan->owners.end());
  std::size_t first = range->start;
  while (first < plan->stitches.size() && plan->stitches[first].cmd != plan::Command::Stitch) ++first;
  ASSERT_LT(first, plan->stitches.size());
  EXPECT_NEAR(plan->stitches[first - 1].x, 30, 1e-6);
  EXPECT_NEAR(plan->stitches[first - 1].y, 30, 1e-6);

  auto preview =
      checks::previewRuns(p->objects[1], {}, nullptr, model::defaultSnap(), checks::paletteHexes(p->palette));
  ASSERT_TRUE(preview);
  ASSERT_FALSE(preview->empty());
  EXPECT_EQ(preview->front().points.front(), (Point{30, 30}));
}

}  // namespace
}  // namespace engine::stitch::quilt
