#include "engine/stitch/fill/placed.h"

#include <gtest/gtest.h>

#include "engine/compile/object_compile.h"
#include "engine/model/defaults.h"

namespace engine::stitch::fill {
namespace {

using geometry::Point;
using nlohmann::json;

json square(double x0, double y0, double x1, double y1) {
  json a = json::array();
  for (const Point& p : std::vector<Point>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
    a.push_back({{"p", {{"x", p.x}, {"y", p.y}}}, {"hIn", nullptr}, {"hOut", nullptr}});
  }
  return {{"subpaths", json::array({{{"closed", true}, {"anchors", a}}})}};
}

std::vector<Point> sewn(const model::DesignObject& o) {
  auto items = compile::compileObjectRuns(o, model::defaultSnap(), nullptr, {});
  EXPECT_TRUE(items.ok());
  std::vector<Point> out;
  if (!items.ok()) return out;
  for (const compile::PlanItem& i : *items) out.insert(out.end(), i.points.begin(), i.points.end());
  return out;
}

TEST(PlacedCopies, ACopyTurnedBy90DegreesSewsItsSourceTurned) {
  // The source: a 30 x 12 mm fill at 20 degrees with an angle line pair.
  json params = {{"mode", "fill"}, {"spacingMm", 0.4}, {"angleDeg", 20}, {"maxStitchLenMm", 3}};
  json source = {{"id", "src"}, {"name", "src"}, {"colorId", "red"}, {"path", square(0, 0, 30, 12)},
                 {"params", params}, {"visible", true}};
  auto src = model::designObjectFromJson(source);
  ASSERT_TRUE(src.ok());
  // The copy as the editor makes it: turned 90 degrees about (40, 0), its
  // fill angle turned with it, the turn kept as its placement.
  const geometry::Affine turn = geometry::rotation(90, {40, 0});
  model::DesignObject copy = mapObject(*src, turn);
  copy.id = "copy";
  copy.raw["symmetry"] = {{"sourceId", "src"}};
  copy.stitchPlacement = turn;
  EXPECT_NEAR(copy.params["angleDeg"].get<double>(), 110, 1e-9);

  auto prototype = placedObject(copy);
  ASSERT_TRUE(prototype.ok());
  EXPECT_EQ(prototype->id, "src");
  EXPECT_NEAR(prototype->params["angleDeg"].get<double>(), 20, 1e-9);

  const std::vector<Point> a = sewn(*src), b = sewn(copy);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_FALSE(a.empty());
  for (std::size_t i = 0; i < a.size(); ++i) {
    const Point turned = geometry::applyAffine(turn, a[i]);
    EXPECT_NEAR(b[i].x, turned.x, 1e-6) << i;
    EXPECT_NEAR(b[i].y, turned.y, 1e-6) << i;
  }

  copy.stitchPlacement = geometry::Affine{1, 0, 2, 0, 0, 0};
  EXPECT_FALSE(placedObject(copy).ok());
  EXPECT_FALSE(placedCovers(copy, {&*src}).ok());
}

}  // namespace
}  // namespace engine::stitch::fill
