// The in-the-hoop package: a frame per prepared part, then the main design.
#include "engine/ith/ith_package.h"

#include <gtest/gtest.h>

#include "engine/geometry/flatten.h"

#include "engine/ith/ith_test_objects.h"

namespace engine::ith {
namespace {

using namespace testing;

json tabbedProject(double firstTabWidth) {
  return tabbedArticle(firstTabWidth, runningSquare("m", "blue", {20, 20}, 10));
}

geometry::Bounds extentOf(const plan::StitchPlan& plan) {
  geometry::Bounds b;
  for (const plan::Stitch& s : plan.stitches) {
    if (s.cmd == plan::Command::Stitch) b.add(Point{s.x, s.y});
  }
  return b;
}

TEST(IthPackage, PartsFirstEachFrameCentred) {
  auto frames = ithPackage(*model::projectFromJson(tabbedProject(20)), model::defaultSnap());
  ASSERT_TRUE(frames.ok()) << frames.error().message;
  ASSERT_EQ(frames->size(), 3u);
  EXPECT_EQ((*frames)[0].rootId, "tabA");
  EXPECT_EQ((*frames)[1].rootId, "tabB");
  EXPECT_EQ((*frames)[2].rootId, std::nullopt);
  for (const PackageFrame& f : *frames) {
    SCOPED_TRACE(f.index);
    const geometry::Bounds b = extentOf(f.plan);
    EXPECT_NEAR(b.minX + b.maxX, 0, 1e-9);
    EXPECT_NEAR(b.minY + b.maxY, 0, 1e-9);
    EXPECT_NEAR(f.plan.stats.minX, b.minX, 1e-9);
    EXPECT_EQ(f.quantity, 1);
    EXPECT_EQ(f.project["image"], nullptr);
    EXPECT_EQ(f.project["bundlePatches"], false);
  }
  EXPECT_EQ((*frames)[0].objectIds, std::vector<std::string>{"tabA"});
  EXPECT_EQ((*frames)[2].objectIds, (std::vector<std::string>{"t", "m"}));
  // A tab's front and back, the back cut mirrored (laid face down on top).
  const std::vector<PackagePiece>& pieces = (*frames)[0].pieces;
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].name, "ith.layer.front");
  EXPECT_FALSE(pieces[0].mirrored);
  EXPECT_TRUE(pieces[1].mirrored);
  EXPECT_NEAR(geometry::pointsBounds(pieces[0].path[0]).width(), 30, 0.05);
}

TEST(IthPackage, APartWiderThanTheHoopFails) {
  auto frames = ithPackage(*model::projectFromJson(tabbedProject(250)), model::defaultSnap());
  ASSERT_FALSE(frames.ok());
  EXPECT_EQ(frames.error().message, "ith.error.split");
  EXPECT_EQ(frames.error().objectId, "tabA");
}

// A frame's project moves every object by the frame's offset: a motif's
// guide curve and the points of its other modes' params go with its path.
TEST(IthPackage, FrameProjectsMoveTheParamsPointsWithThePaths) {
  json motif = runningSquare("m", "blue", {20, 20}, 10);
  motif["params"] = {{"mode", "fill"}, {"guideCurve", {{{"x", 22}, {"y", 24}}, {{"x", 28}, {"y", 26}}}}};
  motif["paramsByMode"] = {{"fill", {{"mode", "fill"}, {"guideCurve", {{{"x", 21}, {"y", 21}}}}}}};
  auto frames = ithPackage(*model::projectFromJson(tabbedArticle(20, motif)), model::defaultSnap());
  ASSERT_TRUE(frames.ok()) << frames.error().message;
  const json* moved = nullptr;
  for (const json& o : frames->back().project["objects"]) {
    if (o["id"] == "m") moved = &o;
  }
  ASSERT_NE(moved, nullptr);
  const json& corner = (*moved)["path"]["subpaths"][0]["anchors"][0]["p"];
  const double dx = corner["x"].get<double>() - 20, dy = corner["y"].get<double>() - 20;
  ASSERT_GT(std::abs(dx) + std::abs(dy), 1);  // the frame is centred on the article
  EXPECT_NEAR((*moved)["params"]["guideCurve"][1]["x"].get<double>(), 28 + dx, 1e-9);
  EXPECT_NEAR((*moved)["params"]["guideCurve"][1]["y"].get<double>(), 26 + dy, 1e-9);
  EXPECT_NEAR((*moved)["paramsByMode"]["fill"]["guideCurve"][0]["x"].get<double>(), 21 + dx, 1e-9);
}

}  // namespace
}  // namespace engine::ith
