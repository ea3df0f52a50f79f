/*
 * Checks that a design is cut into overlapping shares for two neighbouring hoop frames, and that
 * each share then compiles as a project of its own. Records are built as JSON, read into design
 * objects through objectsOf, split over kTwoFrames and measured with objectBounds. The two frames
 * span x -194 .. 6 and -6 .. 194, both with y -100 .. 100, and the expected positions follow from
 * that. The last test runs the whole path, from a project through frameProjects and back through
 * projectFromJson into compileDesign.
 */
#include "engine/multihoop/design_split.h"

#include <gtest/gtest.h>

#include "engine/compile/design_compile.h"
#include "engine/compile/test_projects.h"
#include "engine/geometry/affine.h"
#include "engine/geometry/flatten.h"
#include "engine/model/snap.h"
#include "engine/multihoop/registration_marks.h"

namespace engine::multihoop {
namespace {

using compile::testing::line;
using compile::testing::project;
using compile::testing::runningObject;
using compile::testing::XY;

// A record that does not read fails the test with its JSON text in the message, so a bad fixture
// can be told apart from a wrong split.
model::DesignObject objectOf(const json& j) {
  auto o = model::designObjectFromJson(j);
  EXPECT_TRUE(o) << j.dump();
  return *o;
}

std::vector<model::DesignObject> objectsOf(const std::vector<json>& records) {
  std::vector<model::DesignObject> out;
  for (const json& r : records) out.push_back(objectOf(r));
  return out;
}

// Assigning params replaces whatever the square helper had set, so mode is the only parameter
// until a test adds more.
json fillSquare(const std::string& id, XY corner, double side) {
  json o = compile::testing::square(id, "red", corner, side);
  o["params"] = {{"mode", "fill"}};
  return o;
}

// Two 200 mm frames side by side overlapping 12 mm, over a 250 x 150 design.
const std::vector<Frame> kTwoFrames = gridFrames({-125, -75, 125, 75}, 200, 200, 12);

// Cut pieces come back as JSON records, so they are read into design objects again before they can
// be measured.
Bounds boundsOf(const json& record) { return objectBounds(objectOf(record)); }

// With 12 mm of frame overlap and 4 mm of stitch overlap, 8 mm is not sewn twice. Each frame gives
// up half of that, 4 mm: the left one keeps up to 6 - 4 = 2 and the right one from -6 + 4 = -2.
TEST(SplitDesign, ALineAcrossTheOverlapBecomesTwoOverlappingPieces) {
  const auto shares = splitDesign(objectsOf({line("l", "red", {-120, 0}, {120, 0})}), kTwoFrames, {12, 4});
  ASSERT_TRUE(shares);
  ASSERT_EQ(shares->size(), 2u);
  const json& left = (*shares)[0].objects.at(0);
  const json& right = (*shares)[1].objects.at(0);
  EXPECT_NE(left["id"], "l");
  EXPECT_NE(left["id"], right["id"]);
  EXPECT_TRUE((*shares)[0].cut.at(0));
  // Keep boxes end 4 mm inside the 12 mm overlap (-6 .. 6) on either side.
  EXPECT_NEAR(boundsOf(left).maxX, 2, 1e-9);
  EXPECT_NEAR(boundsOf(right).minX, -2, 1e-9);
  EXPECT_NEAR(boundsOf(left).maxX - boundsOf(right).minX, 4, 1e-9);
  // The outer end of the line lies well inside the left keep box, so cutting must leave it where
  // it was.
  EXPECT_NEAR(boundsOf(left).minX, -120, 1e-9);
}

// The square spans x -50 .. 50 and y -20 .. 80. Cutting by area must give one closed outline
// again, with a new edge at x = 2, where cutting it as a line would leave an open path.
TEST(SplitDesign, AFillIsCutByArea) {
  const auto shares = splitDesign(objectsOf({fillSquare("f", {-50, -20}, 100)}), kTwoFrames, {12, 4});
  ASSERT_TRUE(shares);
  ASSERT_EQ(shares->size(), 2u);
  const model::DesignObject left = objectOf((*shares)[0].objects.at(0));
  ASSERT_EQ(left.path.subpaths.size(), 1u);
  EXPECT_TRUE(left.path.subpaths[0].closed);
  const Bounds b = objectBounds(left);
  EXPECT_NEAR(b.minX, -50, 1e-3);
  EXPECT_NEAR(b.maxX, 2, 1e-3);
  EXPECT_NEAR(b.height(), 100, 1e-3);
}

// The ring starts inside the left box, leaves it at (2, -20) and comes back at (2, 20). Its start
// point therefore splits the kept part into two runs, which have to be joined there into one open
// line.
TEST(SplitDesign, ARingThatLeavesTheBoxIsRejoinedWhereItStarted) {
  // A ring starting at the left: its piece in the left frame is one line.
  const json ring = runningObject("r", "red", {{-50, -20}, {50, -20}, {50, 20}, {-50, 20}}, true);
  const auto shares = splitDesign(objectsOf({ring}), kTwoFrames, {12, 4});
  ASSERT_TRUE(shares);
  const model::DesignObject left = objectOf((*shares)[0].objects.at(0));
  ASSERT_EQ(left.path.subpaths.size(), 1u);
  EXPECT_FALSE(left.path.subpaths[0].closed);
  EXPECT_EQ(left.path.subpaths[0].anchors.size(), 4u);  // (2, 20), (-50, 20), (-50, -20), (2, -20)
}

// The first object lies in the second frame alone, so that frame (col 1) heads the result. The
// hidden line would cross both frames but must reach neither, hence exactly two objects in the
// first share: the line and the mark.
TEST(SplitDesign, WholeObjectsMarksAndFrameOrder) {
  json mark = registrationMark({0, 50}, "red", "m1");
  json hidden = line("hidden", "red", {-120, 10}, {120, 10});
  hidden["visible"] = false;
  const std::vector<model::DesignObject> objects = objectsOf({
      line("right", "red", {60, 0}, {100, 0}),  // frame 2 only: frame 2 comes first
      line("left", "red", {-100, 0}, {-60, 0}),
      mark,
      hidden,
  });
  const auto shares = splitDesign(objects, kTwoFrames, {12, 4});
  ASSERT_TRUE(shares);
  ASSERT_EQ(shares->size(), 2u);
  EXPECT_EQ((*shares)[0].cell.col, 1);
  ASSERT_EQ((*shares)[0].objects.size(), 2u);
  EXPECT_EQ((*shares)[0].objects[0]["id"], "right");
  EXPECT_FALSE((*shares)[0].cut[0]);
  EXPECT_EQ((*shares)[0].objects[1]["id"], "m1");  // a mark goes to every frame holding its centre
  EXPECT_EQ((*shares)[1].objects[1]["id"], "m1");
}

// The left frame ends at 6 and the right one starts at -6, so both hold -5 .. 5, while their keep
// boxes end at 2 and -2 and would cut it. With keepWhole the left frame takes the object uncut,
// and the other frame still gets a share, without objects.
TEST(SplitDesign, KeepWholeAndKeepGroups) {
  // 10 mm across the seam: both frames hold it, the keep boxes do not.
  const std::vector<model::DesignObject> across = objectsOf({line("a", "red", {-5, 0}, {5, 0})});
  EXPECT_EQ(splitDesign(across, kTwoFrames, {12, 4})->size(), 2u);
  auto whole = splitDesign(across, kTwoFrames, {12, 4, true});
  EXPECT_EQ((*whole)[0].objects.at(0)["id"], "a");
  EXPECT_TRUE((*whole)[1].objects.empty());

  // Together the two lines span x -90 .. 4: inside the left frame, which ends at 6, but past its
  // keep box, which ends at 2. Without keepGroups, b would be cut.
  json a = line("a", "red", {-90, 0}, {-10, 0});
  json b = line("b", "red", {-20, 5}, {4, 5});  // the left frame holds the group, its keep box does not
  a["groupId"] = b["groupId"] = "g";
  auto grouped = splitDesign(objectsOf({a, b}), kTwoFrames, {12, 4, false, true});
  ASSERT_TRUE(grouped);
  EXPECT_EQ((*grouped)[0].objects.size(), 2u);
  EXPECT_TRUE((*grouped)[1].objects.empty());
}

// The letter spans -20 .. 20, while the left frame ends at 6 and the right one starts at -6, so
// neither holds it. The plain line before it shows that objectIndex is the position in the design,
// here 1.
TEST(SplitDesign, AStraddlingLetterFailsWithHoopWhole) {
  // Having a stitchSource, even an empty object, is what makes this line count as a letter that
  // must not be cut.
  json letter = line("A", "red", {-20, 0}, {20, 0});
  letter["stitchSource"] = json::object();
  const auto shares = splitDesign(objectsOf({line("x", "red", {0, 5}, {1, 5}), letter}), kTwoFrames, {12, 4});
  ASSERT_FALSE(shares);
  const compile::Diagnostic d = compile::diagnosticOf(shares.error());
  EXPECT_EQ(d.messageKey, "fonts.hoopWhole");
  EXPECT_EQ(d.objectId, "A");
  EXPECT_EQ(d.objectIndex, 1);
  // A letter one frame holds goes there whole.
  json small = line("B", "red", {50, 0}, {60, 0});
  small["stitchSource"] = json::object();
  EXPECT_EQ((*splitDesign(objectsOf({small}), kTwoFrames, {12, 4}))[0].objects.at(0)["id"], "B");
}

// A design left unsplit is a success with an empty list, which callers must tell apart from an
// error.
TEST(SplitDesign, InTheHoopDesignsAreNotSplit) {
  json ith = compile::testing::square("i", "red", {-100, -20}, 200);
  ith["params"] = {{"mode", "ith"}, {"kind", "turn-flat"}};
  const auto shares = splitDesign(objectsOf({ith}), kTwoFrames, {12, 4});
  ASSERT_TRUE(shares);
  EXPECT_TRUE(shares->empty());
}

// Line a is wider than either frame, b fits both and c fits the right one, so one object remains.
// With a single frame the count is 0 even for objects that reach beyond it.
TEST(ObjectsNotInOneFrame, CountsOnlyWhatEveryFrameCuts) {
  const std::vector<model::DesignObject> objects = objectsOf(
      {line("a", "red", {-120, 0}, {120, 0}), line("b", "red", {-5, 0}, {5, 0}), line("c", "red", {50, 0}, {60, 0})});
  EXPECT_EQ(objectsNotInOneFrame(objects, kTwoFrames), 1);
  EXPECT_EQ(objectsNotInOneFrame(objects, {kTwoFrames[0]}), 0);
}

// The frame's centre is (50, 30), so the corner (10, 20) moves to (-40, -10), and the guide point
// moves with it. Without a turn the angle stays 30 and no stitchPlacement is added.
TEST(PlaceInFrame, MovesToTheCentreAndTurns) {
  json fill = fillSquare("f", {10, 20}, 10);
  fill["params"]["angleDeg"] = 30;
  fill["params"]["guideCurve"] = json::array({{{"x", 10}, {"y", 20}}});
  const Frame frame{0, 0, 100, 60, 0, 0, std::nullopt};
  const json moved = placeInFrame({fill}, frame).at(0);
  EXPECT_EQ(moved["path"]["subpaths"][0]["anchors"][0]["p"], (json{{"x", -40}, {"y", -10}}));
  EXPECT_EQ(moved["params"]["guideCurve"][0], (json{{"x", -40}, {"y", -10}}));
  EXPECT_EQ(moved["params"]["angleDeg"], 30);
  EXPECT_FALSE(moved.contains("stitchPlacement"));

  Frame turned = frame;
  turned.rot = 90;
  const json t = placeInFrame({fill}, turned).at(0);
  const json& p = t["path"]["subpaths"][0]["anchors"][0]["p"];
  // (-40, -10) turned a quarter (y down): (10, -40).
  EXPECT_NEAR(p["x"].get<double>(), 10, 1e-9);
  EXPECT_NEAR(p["y"].get<double>(), -40, 1e-9);
  // A fill direction repeats every 180 degrees, so the turned angle is compared modulo 180.
  EXPECT_NEAR(t["params"]["angleDeg"].get<double>(),
              std::fmod(geometry::affineAngle(geometry::rotation(90, {0, 0}), 30), 180), 1e-9);
  EXPECT_TRUE(t["stitchPlacement"].is_array());
}

// The 240 mm line needs two frames and is cut although ExportSettings keeps whole objects by
// default, because no frame holds it. Both marks are centred in the frame overlap, so each frame
// gets the pair.
TEST(FrameProjects, FramesAfterTheFirstStartWithTheAlignStop) {
  json design = project({line("l", "red", {-120, 0}, {120, 0}), registrationMark({0, 50}, "red", "m1"),
                         registrationMark({0, -50}, "red", "m2")});
  design["image"] = {{"dataUrl", "x"}};
  auto p = model::projectFromJson(design);
  ASSERT_TRUE(p);
  ExportSettings settings;
  const auto list = frameProjects(*p, settings);
  ASSERT_TRUE(list);
  EXPECT_EQ((*list)["cells"], 2);
  ASSERT_EQ((*list)["frames"].size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const json& frameProject = (*list)["frames"][k]["project"];
    EXPECT_TRUE(frameProject["image"].is_null());
    EXPECT_EQ(frameProject["bundlePatches"], false);
    auto framed = model::projectFromJson(frameProject);
    ASSERT_TRUE(framed);
    // Placed in hoop coordinates: everything within the 200 mm hoop about the origin.
    for (const model::DesignObject& o : framed->objects) {
      const Bounds b = objectBounds(o);
      EXPECT_GE(b.minX, -100);
      EXPECT_LE(b.maxX, 100);
    }
    // The options are set as for a multi-hoop export: the first frame has nothing to align to, so
    // it runs without a stop, while later frames stop after the registration marks.
    compile::CompileOptions options;
    options.tieStitches = options.multiHoop = true;
    options.stopAfterRegistration = k > 0;
    auto plan = compile::compileDesign(*framed, options, model::defaultSnap());
    ASSERT_TRUE(plan) << plan.error().message;
    ASSERT_EQ(plan->stopHints.empty(), k == 0);
    if (k > 0) EXPECT_EQ(plan->stopHints[0].messageKey, "multihoop.stopAlign");
  }
  // One frame: nothing to export as frames.
  auto small = model::projectFromJson(project({line("l", "red", {0, 0}, {10, 0})}));
  EXPECT_EQ((*frameProjects(*small, settings))["cells"], 1);
  EXPECT_TRUE((*frameProjects(*small, settings))["frames"].empty());
}

}  // namespace
}  // namespace engine::multihoop
