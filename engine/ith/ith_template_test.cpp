// Workflow templates and the automatic turning opening.
#include "engine/ith/ith_template.h"

#include <gtest/gtest.h>

#include "engine/geometry/affine.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/polyline.h"
#include "engine/model/ith_params.h"

namespace engine::ith {
namespace {

model::Anchor corner(double x, double y) { return {{x, y}, std::nullopt, std::nullopt, false}; }

model::Subpath rect(double x, double y, double w, double h) {
  return {{corner(x, y), corner(x + w, y), corner(x + w, y + h), corner(x, y + h)}, true};
}

// A regular polygon of 64 straight sides: no side is long, so only the
// window search can find an opening.
model::Subpath polygon64(double r) {
  model::Subpath sub{{}, true};
  for (int k = 0; k < 64; ++k) {
    const geometry::Point p = geometry::rotatePoint({r, 0}, 2 * geometry::kPi * k / 64);
    sub.anchors.push_back(corner(p.x, p.y));
  }
  return sub;
}

Json opening(std::size_t ring, double position, double lengthMm) {
  return Json{{"ring", ring}, {"position", position}, {"lengthMm", lengthMm}, {"purpose", "turn"}};
}

TEST(AutoOpenings, Shapes) {
  const model::Path openLine{{{{corner(0, 0), corner(100, 0)}, false}}};
  const struct {
    const char* name;
    model::Path path;
    Json expected;
  } cases[] = {
      // The longest edges are the top and bottom ones; the lower one wins, at
      // its middle (100 + 60 + 50 of a 320 mm perimeter).
      {"rectangle 100 x 60", {{rect(0, 0, 100, 60)}}, Json::array({opening(0, 0.65625, 30)})},
      // Edges of 10 mm take the size 7.5 (7.5 + 1.875 <= 10); larger windows
      // would cross a corner.
      {"square 10", {{rect(0, 0, 10, 10)}}, Json::array({opening(0, 0.625, 7.5)})},
      {"too small for 0.1 mm", {{rect(0, 0, 0.05, 0.05)}}, Json::array()},
      {"open line", openLine, Json::array()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(autoOpenings(c.path), c.expected);
  }
}

TEST(AutoOpenings, NearlyStraightWindowWhenNoEdgeIsLongEnough) {
  const struct {
    const char* name;
    model::Path path;
    std::size_t ring;
    double lengthMm;
    double radius;
  } cases[] = {
      // r = 30: the chord of a 34 mm window is under 0.96 of it; 18.75 mm passes.
      {"circle r 30", {{polygon64(30)}}, 0, 15, 30},
      // The hole's long edges would win over any window, but holes take no
      // opening; the outer ring is named by its sub-path index.
      {"circle r 60 after a rectangular hole", {{rect(-30, -15, 60, 30), polygon64(60)}}, 1, 30, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Json found = autoOpenings(c.path);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["lengthMm"], c.lengthMm);
    ASSERT_EQ(found[0]["ring"], c.ring);
    const geometry::PolylineWalker walker(geometry::flattenSubpath(c.path.subpaths[c.ring], 0.05), true);
    // The lowest of the evenly spaced windows sits at the bottom of the circle.
    EXPECT_GT(walker.at(found[0]["position"].get<double>() * walker.length()).p.y, c.radius - 0.5);
  }
}

TEST(WithAutoOpenings, FillsOnlyAnEmptyListOfATurningKind) {
  const model::Path path{{rect(0, 0, 100, 60)}};
  Json params = *ithTemplate(path, "turn-flat");
  EXPECT_FALSE(withAutoOpenings(path, params)) << "openings already given";
  params["openings"] = Json::array();
  EXPECT_EQ(withAutoOpenings(path, params).value()["openings"], Json::array({opening(0, 0.65625, 30)}));
  params["kind"] = "raw-edge";
  EXPECT_FALSE(withAutoOpenings(path, params));
  EXPECT_FALSE(withAutoOpenings(path, Json::array()));
}

TEST(IthTemplate, EveryKindIsAValidWorkflow) {
  const model::Path path{{rect(0, 0, 100, 40)}};
  const struct {
    const char* kind;
    std::size_t openings;
    const char* backLocation;
    const char* backAction;
    const char* finish;
  } cases[] = {
      {"turn-flat", 1, "top", "ith.action.back", "ith.finish.flat"},
      {"turn-filled", 1, "top", "ith.action.back", "ith.finish.filled"},
      {"raw-edge", 0, "bottom", "ith.action.backRaw", "ith.finish.raw"},
      {"envelope", 0, "top", "ith.action.envelope1", "ith.finish.envelope"},
      {"zip-pouch", 1, "top", "ith.action.back", "ith.finish.flat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const Result<Json> t = ithTemplate(path, c.kind);
    ASSERT_TRUE(t);
    ASSERT_TRUE(model::validateIthParams(*t));
    EXPECT_EQ((*t)["kind"], c.kind);
    EXPECT_EQ((*t)["openings"].size(), c.openings);
    EXPECT_EQ((*t)["layers"][1]["location"], c.backLocation);
    EXPECT_EQ((*t)["steps"][4]["messageKey"], c.backAction);
    EXPECT_EQ((*t)["steps"].back()["messageKey"], c.finish);
  }
}

TEST(IthTemplate, TurnFlatWorkflow) {
  const Json expected = Json::parse(R"({
    "mode": "ith", "kind": "turn-flat", "stitchLenMm": 2.5, "passes": 2, "frontSeamOffsetMm": 0.5, "allowanceMm": 5,
    "openings": [{"ring": 0, "position": 0.65625, "lengthMm": 30, "purpose": "turn"}],
    "layers": [{"id": "front", "name": "ith.layer.front", "location": "top", "face": "right"},
               {"id": "back", "name": "ith.layer.back", "location": "top", "face": "wrong"}],
    "steps": [{"id": "placement", "kind": "placement"},
              {"id": "front", "kind": "action", "messageKey": "ith.action.front", "layerIds": ["front"]},
              {"id": "fix", "kind": "fix"},
              {"id": "motif", "kind": "motif", "objectIds": []},
              {"id": "back", "kind": "action", "messageKey": "ith.action.back", "layerIds": ["back"]},
              {"id": "seam", "kind": "seam", "useOpenings": true},
              {"id": "finish", "kind": "finish", "messageKey": "ith.finish.flat"}],
    "preparedPartIds": []})");
  const Result<Json> t = ithTemplate({{rect(0, 0, 100, 60)}});
  ASSERT_TRUE(t);
  EXPECT_EQ(*t, expected);  // ordered: the keys come in the order the page writes them
}

TEST(IthTemplate, EnvelopeAxisAndSecondBackLayer) {
  const Result<Json> t = ithTemplate({{rect(0, 0, 100, 40)}}, "envelope");
  ASSERT_TRUE(t);
  // The overlap is a third of the height, cut to tenths: 13.3.
  EXPECT_EQ((*t)["envelope"], Json::parse(R"({"start": {"x": 0, "y": 20}, "end": {"x": 100, "y": 20},
                                               "overlapMm": 13.3, "hemMm": 10})"));
  EXPECT_EQ((*t)["layers"][1]["name"], "ith.layer.envelope1");
  EXPECT_EQ((*t)["layers"][2], Json::parse(R"({"id": "back-overlap", "name": "ith.layer.envelope2",
                                                "location": "top", "face": "wrong"})"));
  EXPECT_EQ((*t)["steps"][5]["id"], "back-overlap");
  EXPECT_EQ((*t)["steps"][6]["useOpenings"], false);
  EXPECT_EQ(ithTemplate({{rect(0, 0, 100, 300)}}, "envelope").value()["envelope"]["overlapMm"], 20);
}

TEST(IthTemplate, RefusesAnUnknownKind) {
  const Result<Json> t = ithTemplate({{rect(0, 0, 10, 10)}}, "pillow");
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().code, "model.invalid");
}

}  // namespace
}  // namespace engine::ith
