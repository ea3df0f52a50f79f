/*
 * Checks the built-in defaults, the snap settings, and the reading of projects and paths in both
 * their JSON and their flat number form. Each test builds its input in place and shares no state
 * with the others. The defaults tests pin exact values and list positions, so a reordered table
 * fails here. The reading tests go through projectFromJson for whole records and through the path
 * functions directly, then write paths out and read them back to show that nothing is lost. The
 * range tests try values on the limit and one step past it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/geometry/region.h"
#include "engine/model/defaults.h"
#include "engine/model/design.h"
#include "engine/model/snap.h"

namespace engine::model {
namespace {

// A mode without settings of its own, here "manual", answers an empty record.
TEST(EngineDefaults, ModesSettingsHoopsAndPalette) {
  EXPECT_EQ(modeDefaults("running")["stitchLenMm"], 2.5);
  EXPECT_EQ(modeDefaults("fill")["underlay"], "zigzag");
  EXPECT_EQ(modeDefaults("satin")["widthMm"], 2.5);
  EXPECT_EQ(modeDefaults("applique")["fabricHex"], "#d7a5c9");
  EXPECT_EQ(modeDefaults("quilt")["frame"], true);
  EXPECT_EQ(modeDefaults("ith")["allowanceMm"], 5);
  EXPECT_TRUE(modeDefaults("manual").empty());

  // ASSERT ends the test on a wrong count, so the fixed indices below cannot read past the end of
  // a shorter list.
  ASSERT_EQ(defaultHoops().size(), 18u);
  EXPECT_EQ(defaultHoop().name, "bernette S (100 × 100 mm)");
  EXPECT_EQ(defaultHoop().widthMm, 100);
  EXPECT_EQ(defaultHoop().mountSide, "left");
  EXPECT_EQ(defaultHoops()[14].mountSide, "both");
  EXPECT_EQ(defaultHoops()[7].name, "6\" × 10\" (160 × 260 mm)");

  ASSERT_EQ(defaultPalette().size(), 12u);
  EXPECT_EQ(defaultPalette()[1].name, "Weiß");
  for (const PaletteEntry& e : defaultPalette()) EXPECT_TRUE(e.locked) << e.id;
}

TEST(Snap, DefaultsOverridesAndClamps) {
  const Snap d = snapFromJson(nullptr);
  EXPECT_EQ(d.maxSatinStitchMm, 8);
  EXPECT_EQ(d.runningDynamicStrength, 4);
  EXPECT_EQ(d.trimThresholdMm, 8);
  EXPECT_EQ(d.tieStitchMm, 0.7);
  EXPECT_EQ(d.machineSpeedSpm, 600);

  // Four kinds of input in one record: 12 comes back as 8, an explicit 0 strength is kept although
  // the default is 4, text in place of a number gives the default 8, and a speed of 0 gives the
  // default 600.
  const Snap s = snapFromJson(json::parse(R"({"maxSatinStitchMm": 12, "runningDynamicStrength": 0,
      "trimThresholdMm": "x", "machineSpeedSpm": 0})"));
  EXPECT_EQ(s.maxSatinStitchMm, 8);
  EXPECT_EQ(s.runningDynamicStrength, 0);
  EXPECT_EQ(s.trimThresholdMm, 8);
  EXPECT_EQ(s.machineSpeedSpm, 600);
  // A width that is too small is raised to 1, not replaced by the default 8.
  EXPECT_EQ(snapFromJson(json{{"maxSatinStitchMm", 0.2}}).maxSatinStitchMm, 1);
  // The written form must carry the 0 explicitly; if it were dropped, reading it back would give
  // the default 4.
  EXPECT_EQ(snapFromJson(snapToJson(s)).runningDynamicStrength, 0);
}

TEST(DesignModel, ReadsProjectObjectsAndPaths) {
  // The gaps are deliberate: there is no hoop, the second anchor has neither handles nor "smooth",
  // and "trimAfter" holds an unknown word. The expectations below show what each falls back to.
  const json j = json::parse(R"({
    "designName": "Rose",
    "objects": [{"id": "o1", "name": "Leaf", "colorId": "th-green",
                 "path": {"subpaths": [{"closed": true, "anchors": [
                    {"p": {"x": 0, "y": 0}, "hIn": null, "hOut": {"x": 1, "y": 0}, "smooth": true},
                    {"p": {"x": 2, "y": 2}}]}]},
                 "params": {"mode": "running", "stitchLenMm": 3}, "visible": false, "trimAfter": "bogus",
                 "stitchPlacement": [1, 0, 0, 1, 5, 6]}],
    "palette": [{"id": "th-green", "hex": "#3f8742", "name": "Grün", "locked": true}]
  })");
  auto p = projectFromJson(j);
  ASSERT_TRUE(p) << p.error().detail;
  EXPECT_EQ(p->designName, "Rose");
  EXPECT_EQ(p->hoop.name, defaultHoop().name);
  ASSERT_EQ(p->objects.size(), 1u);
  const DesignObject& o = p->objects[0];
  EXPECT_EQ(o.mode, "running");
  EXPECT_FALSE(o.visible);
  EXPECT_EQ(o.trimAfter, "auto");
  ASSERT_TRUE(o.stitchPlacement);
  EXPECT_EQ((*o.stitchPlacement)[5], 6);
  ASSERT_EQ(o.path.subpaths[0].anchors.size(), 2u);
  EXPECT_TRUE(o.path.subpaths[0].closed);
  EXPECT_FALSE(o.path.subpaths[0].anchors[0].hIn);
  EXPECT_EQ(o.path.subpaths[0].anchors[0].hOut->x, 1);
  EXPECT_FALSE(o.path.subpaths[0].anchors[1].smooth);

  EXPECT_EQ(pathFromJson(pathToJson(o.path)).value(), o.path);
  EXPECT_EQ(pathFromFlat(pathToFlat(o.path)).value(), o.path);
  // The empty path in the middle has the flat form of a single 0, so the reader must move on by
  // exactly one number to find the third path.
  const std::vector<Path> list = {o.path, Path{}, o.path};
  EXPECT_EQ(pathsFromFlat(pathsToFlat(list)).value(), list);
}

TEST(DesignModel, RejectsBadRecordsWithTheirReference) {
  // In order: a coordinate given as text, an object without a path, an object without an id, a
  // palette entry with nothing but an id, and a hoop of negative width.
  const char* bad[] = {
      R"({"objects": [{"id": "o9", "path": {"subpaths": [{"anchors": [{"p": {"x": "1", "y": 0}}]}]}}]})",
      R"({"objects": [{"id": "o9"}]})",
      R"({"objects": [{"name": "no id", "path": {"subpaths": []}}]})",
      R"({"palette": [{"id": "a"}]})",
      R"({"hoop": {"name": "h", "widthMm": -1, "heightMm": 5}})",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    auto p = projectFromJson(json::parse(text));
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error().code, "model.invalid");
  }
  // One open sub-path announces one anchor, which takes nine numbers, but two are left.
  EXPECT_FALSE(pathFromFlat({1, 0, 1, 0, 0}));
  // The single sub-path has no anchors and is complete after three numbers, so the 7 is left over.
  EXPECT_FALSE(pathFromFlat({1, 0, 0, 7}));
  // Two paths are announced; the 0 is the whole of the first and the second is absent.
  EXPECT_FALSE(pathsFromFlat({2, 0}));
}

// Issue 40: a path anchor at x = 1.1e37 reached the region grid, whose int
// conversion overflowed. Every point and handle is held to the engine's
// range, in the JSON and in the flat form, with the reader's own error.
TEST(DesignModel, HoldsPointsToTheEngineRange) {
  constexpr double kEdge = geometry::kEngineRangeMm;
  // The next double above the limit, so the cases show that the limit itself is accepted and that
  // nothing beyond it is.
  const double beyond = std::nextafter(kEdge, INFINITY);
  struct Case {
    const char* name;
    geometry::Point point;
    bool asHandle;
    bool accepted;
  };
  const Case cases[] = {
      {"the far corner", {kEdge, kEdge}, false, true},    {"the near corner as a handle", {-kEdge, -kEdge}, true, true},
      {"just beyond in x", {beyond, 0}, false, false},    {"just beyond in -y", {0, -beyond}, false, false},
      {"a handle just beyond", {0, beyond}, true, false}, {"the fuzz finding's anchor", {1.1e37, 0}, false, false},
      {"infinite", {-INFINITY, 0}, false, false},         {"not a number", {0, NAN}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tested point goes into the second anchor, which is why the expected message names anchor
    // 1 of sub-path 0.
    Anchor far;
    if (c.asHandle) {
      far.hOut = c.point;
    } else {
      far.p = c.point;
    }
    const Path path{{Subpath{{Anchor{}, far}, true}}};
    // Handed over as a json value and not as text, because writing text would turn infinity and
    // NaN into null and the reader would never meet them.
    const json project = {{"objects", {{{"id", "o1"}, {"path", pathToJson(path)}}}}};
    auto fromJson = projectFromJson(project);
    auto fromFlat = pathFromFlat(pathToFlat(path));
    EXPECT_EQ(bool(fromJson), c.accepted);
    EXPECT_EQ(bool(fromFlat), c.accepted);
    if (c.accepted) continue;
    // The same bad point has two codes: the project reader answers "model.invalid" and puts the
    // object's id before the path's message, while the flat reader answers "path.invalid" itself.
    EXPECT_EQ(fromJson.error().code, "model.invalid");
    EXPECT_NE(fromJson.error().detail.find("object o1: path: subpath 0 anchor 1"), std::string::npos)
        << fromJson.error().detail;
    EXPECT_NE(fromJson.error().detail.find(geometry::kEngineRangeText), std::string::npos);
    EXPECT_EQ(fromFlat.error().code, "path.invalid");
  }
}

TEST(DesignModel, HoldsPlacedPathsAndHoopsToTheEngineRange) {
  const json path =
      pathToJson(Path{{Subpath{{Anchor{}, Anchor{{1000, 0}, std::nullopt, std::nullopt, false}}, false}}});
  // The path itself is within range in each case, so a refusal can come only from where the
  // placement puts it.
  const auto placedBy = [&](json m) {
    return projectFromJson({{"objects", {{{"id", "o1"}, {"path", path}, {"stitchPlacement", m}}}}});
  };
  // The first factor scales x: 1000 × 1000 + 48575 = 1048575. One more millimetre of shift, in the
  // next line, is refused.
  EXPECT_TRUE(placedBy({1000, 0, 0, 1, 48575, 0}));  // the far end lands on the edge
  EXPECT_FALSE(placedBy({1000, 0, 0, 1, 48576, 0}));
  EXPECT_FALSE(placedBy({1, 0, 0, 1, 0, -1048576}));
  const auto hoop = [](double w) {
    return projectFromJson({{"hoop", {{"name", "h"}, {"widthMm", w}, {"heightMm", 100}}}});
  };
  EXPECT_TRUE(hoop(geometry::kEngineRangeMm));
  EXPECT_FALSE(hoop(1e37));
}

}  // namespace
}  // namespace engine::model
