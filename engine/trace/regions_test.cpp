/*
 * Exercises traceRegions end to end on small pictures painted in memory, and judges the result by
 * palette size, region count, areas and path points. Options come from optionsWith, whose scale
 * makes pixel counts easy to turn into areas; a test then changes just the fields it is about.
 * Point sets from anchorPoints let borders of two regions be compared wherever their rings begin.
 * Failures are checked through the error code, while empty input is expected to succeed with an
 * empty trace.
 */
#include "engine/trace/regions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "engine/model/thread_color.h"
#include "engine/trace/sample_pictures.h"

namespace engine::trace {
namespace {

using geometry::Point;

// At 10 px/mm a pixel is 0.1 mm wide, so 100 pixels make 1 mm². The zero minimum area keeps specks
// unless a test raises it.
TraceOptions optionsWith(double colors, double tolerance = 10) {
  TraceOptions o;
  o.pxPerMm = 10;
  o.colorCount = colors;
  o.colorTolerance = tolerance;
  o.minRegionAreaMm2 = 0;
  return o;
}

// A set ignores the starting anchor and direction of a ring, but compares coordinates exactly, so
// even a rounding difference shows.
std::set<std::tuple<double, double>> anchorPoints(const model::Subpath& s) {
  std::set<std::tuple<double, double>> out;
  for (const auto& a : s.anchors) out.insert({a.p.x, a.p.y});
  return out;
}

TEST(TraceRegions, DeterministicAndLargestFirst) {
  const RgbaImage img = eightColorPicture(200);
  const auto a = traceRegions(img, optionsWith(8));
  const auto b = traceRegions(img, optionsWith(8));
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(a->paletteHex, b->paletteHex);
  ASSERT_EQ(a->regions.size(), b->regions.size());
  for (std::size_t i = 0; i < a->regions.size(); ++i) EXPECT_EQ(a->regions[i].path, b->regions[i].path);
  EXPECT_EQ(a->paletteHex.size(), 8u);
  EXPECT_TRUE(std::is_sorted(a->regions.begin(), a->regions.end(),
                             [](const auto& x, const auto& y) { return x.areaMm2 > y.areaMm2; }));
}

TEST(TraceRegions, SharedBordersAreIdentical) {
  // A blue disc inside red: the disc's outline and the red hole are one border.
  Canvas c(120, 120, 0xd83a2f);
  c.disc({60, 60}, 30, 0x2a5fb0);
  TraceOptions o = optionsWith(2);
  o.simplifyTolMm = 0.1;
  const auto t = traceRegions(c.image(), o);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->regions.size(), 2u);
  const auto& red = t->regions[0];
  // The disc covers about 2,800 of 14,400 pixels, so largest-first order puts red at 0 and blue at
  // 1.
  const auto& blue = t->regions[1];
  ASSERT_EQ(red.path.subpaths.size(), 2u);
  EXPECT_EQ(anchorPoints(red.path.subpaths[1]), anchorPoints(blue.path.subpaths[0]));
  // Equal sets alone would also pass for a border collapsed to a few points.
  EXPECT_GT(blue.path.subpaths[0].anchors.size(), 8u);
  // Three colours meeting: each pair's common points agree to the bit.
  Canvas three(90, 60, 0xd83a2f);
  three.rect(45, 0, 90, 60, 0x2a5fb0);
  three.disc({45, 30}, 15, 0xf2c230);
  const auto t3 = traceRegions(three.image(), optionsWith(3, 0));
  ASSERT_TRUE(t3);
  std::set<std::tuple<double, double>> all[3];
  for (std::size_t r = 0; r < 3 && r < t3->regions.size(); ++r) {
    for (const auto& s : t3->regions[r].path.subpaths) {
      const auto pts = anchorPoints(s);
      all[r].insert(pts.begin(), pts.end());
    }
  }
  std::size_t shared = 0;
  // The largest region is a half of the background, which touches both other colours; a point
  // common to all three counts twice.
  for (const auto& p : all[0]) shared += all[1].count(p) + all[2].count(p);
  EXPECT_GE(shared, 6u);
}

TEST(TraceRegions, ToleranceMergesClusters) {
  Canvas c(80, 20, 0xff0000);
  c.rect(20, 0, 40, 20, 0xf00000);
  c.rect(40, 0, 60, 20, 0x0000ff);
  c.rect(60, 0, 80, 20, 0x00ff00);
  const auto none = traceRegions(c.image(), optionsWith(4, 0));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->paletteHex.size(), 4u);
  // Only the two reds are close enough to merge at 10, leaving three colours; 1000 exceeds any
  // distance between these colours, leaving one.
  const auto some = traceRegions(c.image(), optionsWith(4, 10));
  EXPECT_EQ(some->paletteHex.size(), 3u);
  const auto all = traceRegions(c.image(), optionsWith(4, 1000));
  ASSERT_EQ(all->paletteHex.size(), 1u);
  EXPECT_EQ(all->regions.size(), 1u);
}

TEST(TraceRegions, SpeckBelowTheMinimumAreaGoes) {
  Canvas c(60, 60, 0xffffff);
  c.pixel(30, 30, 0x000000);
  TraceOptions o = optionsWith(2);
  o.simplifyTolMm = 0.01;  // at 0.1 mm the speck's tiny ring would simplify away anyway
  const auto kept = traceRegions(c.image(), o);
  EXPECT_EQ(kept->regions.size(), 2u);
  // The speck is 0.01 mm², and the area expected below is the full 60 x 60 pixels, 36 mm², so the
  // surroundings must take it over.
  o.minRegionAreaMm2 = 1;  // 100 pixels at 10 px/mm
  const auto dropped = traceRegions(c.image(), o);
  ASSERT_EQ(dropped->regions.size(), 1u);
  EXPECT_EQ(dropped->regions[0].path.subpaths.size(), 1u);  // nor a hole where the speck was
  EXPECT_NEAR(dropped->regions[0].areaMm2, 36, 0.01);
}

TEST(TraceRegions, ComplexityLimit) {
  Canvas c(400, 400, 0xffffff);
  for (int y = 0; y < 400; ++y) {
    // A checkerboard: no two pixels of one colour share an edge, giving 160,000 single-pixel areas
    // against kMaxComponents of 100,000.
    for (int x = y % 2; x < 400; x += 2) c.pixel(x, y, 0x000000);
  }
  const auto t = traceRegions(c.image(), optionsWith(2));
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().code, "image.complexityLimit");
}

TEST(TraceRegions, LineArtOnATransparentLogo) {
  // Dark or light, a logo on a transparent background is ink wherever it is opaque.
  for (std::uint32_t ink : {0x000000u, 0xf2c230u}) {
    SCOPED_TRACE(ink);
    // The clear background is black too, so for black ink only alpha tells the two apart.
    Canvas c(100, 100, 0x000000, 0);
    c.disc({50, 50}, 30, ink);
    c.rect(10, 80.5, 90, 90.5, ink);
    TraceOptions o = optionsWith(1);
    o.lineArt = true;
    const auto t = traceRegions(c.image(), o);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->paletteHex.size(), 1u);
    EXPECT_EQ(t->paletteHex[0], model::hexColor(ink));
    double area = 0;
    for (const auto& r : t->regions) area += r.areaMm2;
    std::size_t opaque = 0;
    // Counting from the painted pixels, at the alpha threshold of 128, keeps the expected area
    // independent of how shapes are rasterised.
    for (std::size_t i = 0; i < c.image().pixels(); ++i) opaque += c.image().data[i * 4 + 3] >= 128;
    EXPECT_NEAR(area, opaque / 100.0, 0.02 * opaque / 100.0);
  }
}

TEST(TraceRegions, InputChecks) {
  // 10 x 10 RGBA pixels need 400 bytes, not 12.
  RgbaImage wrong{10, 10, std::vector<std::uint8_t>(12)};
  EXPECT_EQ(traceRegions(wrong, optionsWith(2)).error().code, "image.invalid");
  const auto empty = traceRegions(RgbaImage{}, optionsWith(2));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->regions.empty());
  TraceOptions noScale = optionsWith(2);
  noScale.pxPerMm = 0;
  EXPECT_TRUE(traceRegions(eightColorPicture(50), noScale)->paletteHex.empty());
}

}  // namespace
}  // namespace engine::trace
