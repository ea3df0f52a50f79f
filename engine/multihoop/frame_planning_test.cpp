/*
 * Pins down the arithmetic of frame planning with worked numbers: counts per axis, grid places and
 * offset limits, hoop size choice, clustering, the choice of mode and the JSON checks. Most cases
 * use 200 mm hoops with 12 mm overlap, where neighbouring frames are 188 mm apart. Objects are
 * built directly by square rather than read from JSON, so these tests do not depend on the design
 * reader.
 */
#include "engine/multihoop/frame_planning.h"

#include <gtest/gtest.h>

namespace engine::multihoop {
namespace {

// x and y give the corner with the smallest coordinates. An empty group leaves the object
// ungrouped, so it starts a cluster of its own.
model::DesignObject square(const std::string& id, double x, double y, double size, const std::string& group = "") {
  model::DesignObject o;
  o.id = id;
  o.mode = "running";
  o.groupId = group;
  model::Subpath s;
  s.closed = true;
  for (Point p : {Point{x, y}, Point{x + size, y}, Point{x + size, y + size}, Point{x, y + size}})
    s.anchors.push_back({p});
  o.path.subpaths.push_back(s);
  return o;
}

// The pair 100 and 101 marks the edge where one frame stops being enough: 89 / 88 = 1.01 rounds up
// to 2. For 400 mm the quotient is 388 / 188 = 2.06, so 3. An extent of 0 still takes one frame.
TEST(FrameCount, PerAxis) {
  struct Case {
    double extent, size, overlap;
    int count;
  } cases[] = {{100, 100, 12, 1}, {101, 100, 12, 2}, {250, 200, 12, 2},
               {0, 100, 12, 1},   {400, 200, 12, 3}, {50, 10, 12, 38}};  // an overlap beyond the hoop steps 1 mm
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.extent) + " in " + std::to_string(c.size));
    EXPECT_EQ(frameCount(c.extent, c.size, c.overlap), c.count);
  }
}

TEST(GridFrames, TwoByOneOverAWideDesign) {
  const Bounds design{-125, -75, 125, 75};
  const std::vector<Frame> frames = gridFrames(design, 200, 200, 12);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_DOUBLE_EQ(frames[1].x - frames[0].x, 188);
  // Centred: the 388 mm the frames cover stick out 69 mm on either side.
  EXPECT_DOUBLE_EQ(frames[0].x, -194);
  EXPECT_DOUBLE_EQ(frames[1].right(), 194);
  EXPECT_DOUBLE_EQ(frames[0].y, -100);
  EXPECT_EQ(frames[1].col, 1);
  EXPECT_EQ(frames[1].row, 0);

  // Across, (388 - 250) / 2 = 69; down, a single 200 mm frame over 150 mm leaves (200 - 150) / 2 =
  // 25.
  const Point limit = gridOffsetLimit(design, 200, 200, 12);
  EXPECT_DOUBLE_EQ(limit.x, 69);
  EXPECT_DOUBLE_EQ(limit.y, 25);
  // The offset moves the grid but never past the limit.
  EXPECT_DOUBLE_EQ(gridFrames(design, 200, 200, 12, {10, 0})[0].x, -184);
  // At the limit the grid's left edge, -194 + 69 = -125, lies exactly on the design's left edge;
  // any further and the design would stick out.
  EXPECT_DOUBLE_EQ(gridFrames(design, 200, 200, 12, {500, -500})[0].x, -194 + 69);
  EXPECT_DOUBLE_EQ(gridFrames(design, 200, 200, 12, {500, -500})[0].y, -125);
  EXPECT_TRUE(gridFrames(Bounds{}, 200, 200, 12).empty());
}

// 300 mm needs 288 / 188 = 1.53, so 2 frames per axis. The column must change before the row.
TEST(GridFrames, RowMajorOrder) {
  const std::vector<Frame> frames = gridFrames({0, 0, 300, 300}, 200, 200, 12);
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ((std::pair{frames[1].col, frames[1].row}), (std::pair{1, 0}));
  EXPECT_EQ((std::pair{frames[2].col, frames[2].row}), (std::pair{0, 1}));
}

TEST(FitFrameSize, SmallestThatHoldsElseLargest) {
  const std::vector<FrameSize> sizes{{200, 200}, {100, 100}, {130, 180}};
  EXPECT_EQ(fitFrameSize({0, 0, 80, 80}, sizes), (FrameSize{100, 100}));
  // The margin counts on both sides: 88 + 2 * 6 = 100 fits exactly, while 89 gives 101 and moves
  // on to 130 x 180, which has less area than 200 x 200.
  EXPECT_EQ(fitFrameSize({0, 0, 88, 88}, sizes, 6), (FrameSize{100, 100}));
  EXPECT_EQ(fitFrameSize({0, 0, 89, 89}, sizes, 6), (FrameSize{130, 180}));
  EXPECT_EQ(fitFrameSize({0, 0, 500, 10}, sizes), (FrameSize{200, 200}));
  // Without sizes the bounds become the frame, and the height of 0 is raised to 1.
  EXPECT_EQ(fitFrameSize({0, 0, 20, 0}, {}, 0), (FrameSize{20, 1}));
}

// The bounds' centre is (20, 40), so the corner is (20 - 50, 40 - 25) = (-30, 15).
TEST(CentredFrame, OnTheBoundsCentre) {
  EXPECT_EQ(centredFrame({10, 20, 30, 60}, 100, 50, 3), (Frame{-30, 15, 100, 50, 3, 0, std::nullopt}));
}

TEST(ClusterFrames, GroupsAndOverlapsMergeWhileTheyFit) {
  std::vector<model::DesignObject> objects = {
      square("a", 0, 0, 40),        square("b", 30, 30, 40),       // overlap: one cluster of 70 x 70
      square("c", 300, 0, 20, "g"), square("d", 400, 0, 20, "g"),  // one group
      square("e", 1000, 0, 150),    square("f", 1100, 0, 150),     // overlap, but 250 mm fits no hoop
  };
  objects.push_back(square("mark", 0, 0, 6));
  objects.back().registration = true;
  const std::vector<Frame> frames = clusterFrames(objects, {{100, 100}, {200, 200}}, 6);
  ASSERT_EQ(frames.size(), 4u);
  // The merged 70 x 70 cluster is centred on (35, 35) and needs 82 mm with margins, so the 100 mm
  // hoop starts at -15.
  EXPECT_EQ(frames[0], (Frame{-15, -15, 100, 100, 0, 0, std::nullopt}));
  EXPECT_DOUBLE_EQ(frames[1].w, 200);  // 120 mm of group + margins
  // Index 3 is the last of the two squares that stay apart, since 250 mm exceeds the largest width
  // of 200.
  EXPECT_EQ(frames[3].col, 3);
}

TEST(PlannedFrames, ByMode) {
  const std::vector<model::DesignObject> objects = {square("a", 0, 0, 250)};
  model::Hoop hoop{"h", 200, 200, "left"};
  const std::vector<Frame> manual = {{0, 0, 100, 100, 7, 7, 90.0}};
  EXPECT_TRUE(plannedFrames(objects, hoop, manual, {false, "grid", 12, {0, 0}}).empty());
  // 250 mm in both directions takes 2 x 2 frames.
  EXPECT_EQ(plannedFrames(objects, hoop, manual, {true, "grid", 12, {0, 0}}).size(), 4u);
  const std::vector<Frame> byHand = plannedFrames(objects, hoop, manual, {true, "manual", 12, {0, 0}});
  ASSERT_EQ(byHand.size(), 1u);
  // The stored 7, 7 is replaced by the index and row 0, while the turn of 90 is kept.
  EXPECT_EQ(byHand[0], (Frame{0, 0, 100, 100, 0, 0, 90.0}));
}

TEST(FrameJson, RejectsWhatDoesNotRead) {
  EXPECT_TRUE(frameFromJson({{"x", 1}, {"y", 2}, {"w", 3}, {"h", 4}, {"rot", 90}}));
  // In turn: not an object, no width, a coordinate given as text, and a column that is not an
  // integer.
  for (const json& bad :
       {json(nullptr), json{{"x", 1}, {"y", 2}, {"w", 0}, {"h", 4}}, json{{"x", "1"}, {"y", 2}, {"w", 3}, {"h", 4}},
        json{{"x", 1}, {"y", 2}, {"w", 3}, {"h", 4}, {"col", 1.5}}}) {
    SCOPED_TRACE(bad.dump());
    auto f = frameFromJson(bad);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().code, "multihoop.invalid");
  }
  EXPECT_FALSE(multiHoopSettingsFromJson({{"offsetMm", {{"x", 1}}}}));
}

}  // namespace
}  // namespace engine::multihoop
