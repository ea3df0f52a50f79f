#include "engine/stitch/fill/placed.h"

#include <gtest/gtest.h>

#include "engine/compile/object_compile.h"
#include "engine/model/defaults.h"
#include "engine/stitch/fill/fill.h"
#include "engine/stitch/fill/rigid_copies.h"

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

TEST(PlacedCopies, ACopySewsItsSourceCarriedByItsPlacement) {
  // The source: a 30 x 12 mm fill at 20 degrees.
  json params = {{"mode", "fill"}, {"spacingMm", 0.4}, {"angleDeg", 20}, {"maxStitchLenMm", 3}};
  json source = {{"id", "src"},      {"name", "src"},  {"colorId", "red"}, {"path", square(0, 0, 30, 12)},
                 {"params", params}, {"visible", true}};
  auto src = model::designObjectFromJson(source);
  ASSERT_TRUE(src.ok());
  const std::vector<Point> a = sewn(*src);
  ASSERT_FALSE(a.empty());
  // Each copy as the editor makes it: the source carried by the transform,
  // its fill angle turned with it, the transform kept as its placement. A
  // turn that is no quarter turn shows whether the prototype gets the
  // source's own angle back.
  const struct {
    const char* name;
    geometry::Affine m;
    double copyAngle;
  } cases[] = {
      {"a quarter turn about (40, 0)", geometry::rotation(90, {40, 0}), 110},
      {"a sixth of a turn", geometry::rotation(60, {40, 0}), 80},
      {"a mirror across y = 20", {1, 0, 0, -1, 0, 40}, 160},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model::DesignObject copy = mapObject(*src, c.m);
    copy.id = "copy";
    copy.raw["symmetry"] = {{"sourceId", "src"}};
    copy.stitchPlacement = c.m;
    EXPECT_NEAR(copy.params["angleDeg"].get<double>(), c.copyAngle, 1e-9);

    auto prototype = placedObject(copy);
    ASSERT_TRUE(prototype.ok());
    EXPECT_EQ(prototype->id, "src");
    EXPECT_NEAR(prototype->params["angleDeg"].get<double>(), 20, 1e-9);

    const std::vector<Point> b = sewn(copy);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      const Point carried = geometry::applyAffine(c.m, a[i]);
      EXPECT_NEAR(b[i].x, carried.x, 1e-6) << i;
      EXPECT_NEAR(b[i].y, carried.y, 1e-6) << i;
    }
  }

  model::DesignObject copy = *src;
  copy.stitchPlacement = geometry::Affine{1, 0, 2, 0, 0, 0};
  EXPECT_FALSE(placedObject(copy).ok());
  EXPECT_FALSE(placedCovers(copy, {&*src}).ok());
}

}  // namespace
}  // namespace engine::stitch::fill

namespace engine::stitch::fill {
namespace {

TEST(RigidCopies, EveryCopySewsItsPartsRunsByItsPose) {
  // The part: a 20 x 10 mm fill at 30 degrees in its own frame.
  auto part = model::designObjectFromJson({{"id", "part"},
                                           {"name", "part"},
                                           {"colorId", "red"},
                                           {"path", square(0, 0, 20, 10)},
                                           {"params", {{"mode", "fill"}, {"spacingMm", 0.4}, {"angleDeg", 30}}},
                                           {"visible", true}});
  ASSERT_TRUE(part.ok());
  // A copy as the pattern places it: turned and moved, its fill angle with it.
  const auto copyAt = [&](double angle, double x, double y, const std::string& revision) {
    const geometry::Affine pose =
        geometry::composeAffine(geometry::translation(x, y), geometry::rotation(angle, {0, 0}));
    model::DesignObject c = mapObject(*part, pose);
    c.genId = "pattern-1";
    c.raw["patternPose"] = {
        {"rigid", true},       {"part", 0}, {"angle", angle}, {"x", x}, {"y", y}, {"sourceRevision", revision},
        {"sourceAngleDeg", 30}};
    return std::make_pair(c, pose);
  };
  const auto [a, poseA] = copyAt(0, 0, 0, "r1");
  const auto [b, poseB] = copyAt(90, 60, 5, "r1");
  auto runsA = rigidCopyRuns(a, 8), runsB = rigidCopyRuns(b, 8);
  ASSERT_TRUE(runsA && runsA->ok() && runsB && runsB->ok());
  const geometry::Affine aToB = geometry::composeAffine(poseB, geometry::invertAffine(poseA).value());
  ASSERT_EQ((*runsA)->size(), (*runsB)->size());
  for (std::size_t r = 0; r < (*runsA)->size(); ++r) {
    ASSERT_EQ((**runsA)[r].size(), (**runsB)[r].size());
    for (std::size_t i = 0; i < (**runsA)[r].size(); ++i) {
      const Point want = geometry::applyAffine(aToB, (**runsA)[r][i]);
      EXPECT_NEAR((**runsB)[r][i].x, want.x, 1e-9);
      EXPECT_NEAR((**runsB)[r][i].y, want.y, 1e-9);
    }
  }
  // The part sews as the fill of the part itself.
  auto direct = generateFill(part->path, readFillParams(part->params));
  ASSERT_TRUE(direct.ok());
  EXPECT_EQ(**runsA, *direct);
  // A new source revision recomputes the part from the copy: here a copy
  // whose outline grew sews more.
  auto [grown, poseGrown] = copyAt(0, 0, 0, "r2");
  grown.path = mapObject(*part, geometry::Affine{2, 0, 0, 1, 0, 0}).path;
  auto runsGrown = rigidCopyRuns(grown, 8);
  ASSERT_TRUE(runsGrown && runsGrown->ok());
  EXPECT_NE(**runsGrown, *direct);
  // Objects without a rigid pose are no copies.
  EXPECT_FALSE(rigidCopyRuns(*part, 8).has_value());
}

// The page's motif records: the same record again keeps the part's runs,
// another one or a clear drops them (the copy then sews what it shows).
TEST(RigidCopies, StoringAnotherMotifPartDropsItsRuns) {
  auto part = model::designObjectFromJson({{"id", "part"},
                                           {"name", "part"},
                                           {"colorId", "red"},
                                           {"path", square(0, 0, 20, 10)},
                                           {"params", {{"mode", "fill"}, {"spacingMm", 0.4}}},
                                           {"visible", true}});
  ASSERT_TRUE(part.ok());
  model::DesignObject copy = *part;
  copy.genId = "pattern-store";
  copy.raw["patternPose"] = {{"rigid", true}, {"part", 0}, {"angle", 0}, {"x", 0}, {"y", 0}, {"sourceRevision", "r1"}};
  model::DesignObject wide = copy;
  wide.path = mapObject(*part, geometry::Affine{2, 0, 0, 1, 0, 0}).path;
  const auto runsOf = [](const model::DesignObject& o) { return **rigidCopyRuns(o, 8); };
  storeMotifPart("pattern-store", 0, copy.path, copy.params, "r1");
  const auto small = runsOf(copy);
  EXPECT_EQ(runsOf(wide), small);  // same revision, runs kept
  storeMotifPart("pattern-store", 0, copy.path, copy.params, "r1");
  EXPECT_EQ(runsOf(wide), small);  // the same record again changes nothing
  storeMotifPart("pattern-store", 0, wide.path, wide.params, "r1");
  const auto large = runsOf(wide);
  EXPECT_NE(large, small);
  EXPECT_EQ(runsOf(copy), large);
  clearMotifParts("pattern-store");
  EXPECT_EQ(runsOf(copy), small);
}

}  // namespace
}  // namespace engine::stitch::fill
