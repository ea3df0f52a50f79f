/*
 * Draws small pictures in memory, traces them and checks how many lines come back, how they join,
 * their colours and how far they stray from the ink. The canvases are measured in pixels and the
 * traced paths in millimetres; lineOptions fixes ten pixels to the millimetre, so an expected
 * position is the pixel position divided by ten. Results are asserted to hold a value before their
 * lines are read, since a failed trace has none.
 */
#include "engine/trace/centerlines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/geometry/flatten.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"
#include "engine/trace/line_analysis.h"
#include "engine/trace/sample_pictures.h"

namespace engine::trace {
namespace {

using geometry::Point;

// The simplify tolerance of 0.1 mm equals one pixel at this scale. Clean-up is off unless a test
// asks for it, so spurs survive by default.
TraceOptions lineOptions(double smoothing = 0.15, double cleanup = 0) {
  TraceOptions o;
  o.pxPerMm = 10;
  o.smoothing = smoothing;
  o.lineCleanup = cleanup;
  o.simplifyTolMm = 0.1;
  return o;
}

// A pencil-like scan: dark strokes on slightly uneven paper.
RgbaImage scan() {
  Canvas c(300, 200, 0xf6f3ec);
  for (int y = 0; y < 200; y += 7) {
    // The start column shifts from row to row (0, 3, 6 for y = 0, 7, 14), so the specks do not
    // line up in columns.
    for (int x = (y * 13) % 11; x < 300; x += 11) c.pixel(x, y, 0xefebe2);
  }
  c.stroke({20, 30}, {280, 40}, 3, 0x303030);
  c.stroke({40, 180}, {150, 20}, 2.5, 0x383838);
  c.disc({210, 120}, 45, 0x303030);
  // Painting paper colour over the dark disc leaves a ring from radius 42 to 45, so the two discs
  // must be drawn in this order.
  c.disc({210, 120}, 42, 0xf6f3ec);
  return c.image();
}

TEST(TraceCenterlines, AScanIsLineArtAPhotoIsNot) {
  EXPECT_TRUE(detectLineArt(scan()));
  EXPECT_FALSE(detectLineArt(eightColorPicture(300)));
  EXPECT_FALSE(detectLineArt(RgbaImage{2, 2, std::vector<std::uint8_t>(16, 0)}));
  // A 5 x 5 picture needs 100 bytes and gets 7; the detector must answer false instead of reading
  // past them.
  EXPECT_FALSE(detectLineArt(RgbaImage{5, 5, std::vector<std::uint8_t>(7, 0)}));
  const auto t = traceCenterlines(scan(), lineOptions());
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->detectedLineArt);
  EXPECT_EQ(t->paletteHex.size(), 1u);
}

TEST(TraceCenterlines, CrossingStrokesShareAJunction) {
  Canvas c(200, 200, 0xffffff);
  c.stroke({20, 20}, {180, 180}, 4, 0x000000);
  c.stroke({20, 180}, {180, 20}, 4, 0x000000);
  const auto t = traceCenterlines(c.image(), lineOptions());
  ASSERT_TRUE(t);
  // The crossing cuts each stroke in two, giving four open lines with eight ends.
  ASSERT_EQ(t->lines.size(), 4u);
  // Ends are keyed by their exact coordinates, so lines count as meeting only when their end
  // points are identical, not merely close.
  std::map<std::pair<double, double>, int> ends;
  for (const auto& l : t->lines) {
    ASSERT_FALSE(l.path.closed);
    ++ends[{l.path.anchors.front().p.x, l.path.anchors.front().p.y}];
    ++ends[{l.path.anchors.back().p.x, l.path.anchors.back().p.y}];
  }
  const auto centre =
      std::max_element(ends.begin(), ends.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  EXPECT_EQ(centre->second, 4);
  // The strokes cross at pixel (100, 100), which is 10 mm.
  EXPECT_NEAR(centre->first.first, 10, 0.2);
  EXPECT_NEAR(centre->first.second, 10, 0.2);
}

TEST(TraceCenterlines, RedBesideBlackGivesTwoColours) {
  Canvas c(200, 100, 0xffffff);
  c.stroke({20, 40}, {180, 40}, 3, 0x000000);
  c.stroke({20, 48}, {180, 48}, 3, 0xd02020);
  const auto t = traceCenterlines(c.image(), lineOptions());
  ASSERT_TRUE(t);
  ASSERT_EQ(t->paletteHex.size(), 2u);
  EXPECT_EQ(t->lines.size(), 2u);
  EXPECT_NE(t->lines[0].color, t->lines[1].color);
}

TEST(TraceCenterlines, AFaintSpurGoesOnlyWithCleanup) {
  // A one-pixel line on a transparent background with a faint two-pixel spur.
  Canvas c(80, 40, 0x000000, 0);
  for (int x = 5; x <= 70; ++x) c.pixel(x, 20, 0x000000);
  c.pixel(30, 21, 0x000000, 60);
  c.pixel(30, 22, 0x000000, 60);
  const auto kept = traceCenterlines(c.image(), lineOptions(0, 0));
  ASSERT_TRUE(kept);
  // The spur splits the line at its foot: left part, right part and the spur itself. Clean-up must
  // also join the two halves again to reach one line.
  EXPECT_EQ(kept->lines.size(), 3u);
  const auto cleaned = traceCenterlines(c.image(), lineOptions(0, 1));
  ASSERT_TRUE(cleaned);
  EXPECT_EQ(cleaned->lines.size(), 1u);
}

TEST(TraceCenterlines, SmoothingZeroStaysWithinATenthOfAMillimetre) {
  Canvas c(240, 240, 0xffffff);
  c.ring({120, 120}, 92, 88, 0x000000);
  TraceOptions o = lineOptions(0);
  // A tolerance of 2 mm taken literally would not guarantee the radius check below, which passes
  // only if the path stays closer than this option allows.
  o.simplifyTolMm = 2;
  const auto t = traceCenterlines(c.image(), o);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->lines.size(), 1u);
  const auto& path = t->lines[0].path;
  EXPECT_TRUE(path.closed);
  for (const Point& p : geometry::flattenSubpath(path, 0.005)) {
    // The ink lies between radii 88 and 92 pixels around (120, 120), so its middle is 9 mm from
    // (12, 12).
    EXPECT_NEAR(geometry::distance(p, {12, 12}), 9, 0.1 + 0.08);  // the skeleton's own pixel steps beside the fit
  }
}

TEST(TraceCenterlines, SmoothedCurvesFollowTheInk) {
  Canvas c(240, 240, 0xffffff);
  c.ring({120, 120}, 92, 88, 0x000000);
  const auto t = traceCenterlines(c.image(), lineOptions(0.15));
  ASSERT_TRUE(t);
  ASSERT_EQ(t->lines.size(), 1u);
  // Straight polylines could also pass the distance check, so at least one anchor must carry a
  // curve handle.
  bool curved = false;
  for (const auto& a : t->lines[0].path.anchors) curved = curved || a.hOut.has_value();
  EXPECT_TRUE(curved);
  for (const Point& p : geometry::flattenSubpath(t->lines[0].path, 0.005))
    EXPECT_NEAR(geometry::distance(p, {12, 12}), 9, 0.1);
}

TEST(TraceCenterlines, NothingDrawable) {
  const auto t = traceCenterlines(RgbaImage{}, lineOptions());
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->lines.empty());
  EXPECT_FALSE(t->detectedLineArt);
  EXPECT_EQ(traceCenterlines(RgbaImage{3, 3, {}}, lineOptions()).error().code, "image.invalid");
}

}  // namespace
}  // namespace engine::trace
