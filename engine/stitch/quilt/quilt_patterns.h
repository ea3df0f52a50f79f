// Quilt patterns: the running-stitch figures a quilt repeats over a shape
// (lines, diamonds, waves, circles, stars and others), laid out on a grid of
// cells of the pattern size over a box. The figures are not clipped here.
//
//   auto lines = quiltPattern("stars", 10, bounds);   // closed figures and open lines
//   if (!lines) fail(lines.error().code);             // "quilt.error.tooLarge"
#pragma once

#include <string_view>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/result.h"

namespace engine::stitch::quilt {

// The pattern names; an unknown name sews as "stars".
inline constexpr std::string_view kQuiltPatterns[] = {"lines",   "diamonds",   "waves",     "honeycomb", "zigzag",
                                                      "circles", "windmills",  "circles3",  "stars",     "stars2",
                                                      "stars3",  "triangles1", "triangles2"};

// The pattern's figures over the box with size s (already clamped to
// [1, 100]); fails with "quilt.error.tooLarge" past 40,000 cells (125,000 rows for
// "lines") or 250,000 points.
Result<std::vector<geometry::Polyline>> quiltPattern(std::string_view pattern, double s, const geometry::Bounds& box);

}  // namespace engine::stitch::quilt
