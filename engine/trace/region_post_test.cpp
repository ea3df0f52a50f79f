#include "engine/trace/region_post.h"

#include <gtest/gtest.h>

#include "engine/trace/regions.h"
#include "engine/trace/sample_pictures.h"

namespace engine::trace {
namespace {

// The first region other than the background, traced at 10 px/mm.
model::Path tracedShape(const Canvas& c) {
  TraceOptions o;
  o.pxPerMm = 10;
  o.colorCount = 2;
  const auto t = traceRegions(c.image(), o);
  EXPECT_TRUE(t && t->regions.size() >= 2);
  return t && t->regions.size() >= 2 ? t->regions[1].path : model::Path{};
}

TEST(RegionPost, DiscsAndRingsBecomeCircles) {
  Canvas disc(200, 200, 0xffffff);
  disc.disc({100, 100}, 50, 0x000000);  // 10 mm across
  const RegionStitch d = postProcessRegion(tracedShape(disc), {.circles = true});
  EXPECT_EQ(d.kind, import::StitchKind::Fill);
  ASSERT_EQ(d.path.subpaths.size(), 1u);
  EXPECT_EQ(d.path.subpaths[0].anchors.size(), 4u);
  EXPECT_NEAR(d.path.subpaths[0].anchors[0].p.y, 5, 0.1);  // the top, 5 mm above the centre at 10 mm
  Canvas ring(300, 300, 0xffffff);
  ring.ring({150, 150}, 100, 50, 0x000000);  // 5 mm wide
  const RegionStitch r = postProcessRegion(tracedShape(ring), {.circles = true});
  EXPECT_EQ(r.kind, import::StitchKind::Satin);
  EXPECT_NEAR(*r.widthMm, 5, 0.1);
  EXPECT_EQ(r.path.subpaths.size(), 1u);
  // Off by default: a fill with its angle.
  const RegionStitch plain = postProcessRegion(tracedShape(disc), {});
  EXPECT_EQ(plain.kind, import::StitchKind::Fill);
  EXPECT_GT(plain.path.subpaths[0].anchors.size(), 4u);
  EXPECT_EQ(*plain.fillAngleDeg, 45);  // a disc breaks no row: 45 degrees stays
}

TEST(RegionPost, FillAngleAlongTheTeeth) {
  // A comb of vertical teeth: rows across them break up, rows along them do not.
  Canvas comb(300, 200, 0xffffff);
  comb.rect(20, 160, 280, 180, 0x000000);
  for (int k = 0; k < 8; ++k) comb.rect(20 + 35.0 * k, 20, 40 + 35.0 * k, 170, 0x000000);
  EXPECT_EQ(autoFillAngle(tracedShape(comb)), 90);
  EXPECT_EQ(autoFillAngle({}), 45);
}

}  // namespace
}  // namespace engine::trace
