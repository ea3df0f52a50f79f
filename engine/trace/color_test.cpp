/*
 * Pins the random sequence to known draws and checks that colours survive the trip through Lab
 * unchanged.
 */
#include "engine/trace/color.h"

#include <gtest/gtest.h>

namespace engine::trace {
namespace {

// The first draws of JavaScript's mulberry32 from 0x9E3779B9, as node prints them.
TEST(TraceColor, Mulberry32MatchesJavaScript) {
  Mulberry32 r;
  for (double expected :
       {0.35888998024165630, 0.10590326134115458, 0.67529047932475805, 0.91793455881997943, 0.10157715040259063}) {
    EXPECT_DOUBLE_EQ(r.next(), expected);
  }
}

TEST(TraceColor, LabRoundTrip) {
  for (std::uint32_t rgb : {0x000000u, 0xffffffu, 0xff0000u, 0x00ff00u, 0x0000ffu, 0x123456u, 0xc81e1eu, 0x808080u}) {
    SCOPED_TRACE(rgb);
    const Lab lab = labOf(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                          static_cast<std::uint8_t>(rgb));
    // Equality is exact: the rounding to 8 bits must absorb all floating-point error.
    EXPECT_EQ(rgbOfLab(lab), rgb);
  }
  const Lab white = labOf(255, 255, 255);
  // The matrix row for y sums to 1.0000001, so white is not exactly 100.
  EXPECT_NEAR(white.l, 100, 1e-3);
  EXPECT_NEAR(white.a, 0, 1e-3);
  EXPECT_EQ(hexOfLab(labOf(0xc8, 0x1e, 0x1e)), "#c81e1e");
}

}  // namespace
}  // namespace engine::trace
