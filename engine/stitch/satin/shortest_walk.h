// The cheapest walk along a densely sampled line: stitches that skip samples
// while staying close to every sample they skip, chosen so that their
// lengths suit the stitch (a cost per stitch length) instead of cutting a
// simplified line into equal steps.
//
//   Line walk = shortestWalk(resample(centres, 0.15), {.maxStep = 1.1, .maxDeviation = 0.025}, cost, inside);
#pragma once

#include <functional>

#include "engine/geometry/point.h"

namespace engine::stitch::satin {

using geometry::Line;
using geometry::Point;

struct WalkLimits {
  double maxStep = 1;
  double maxDeviation = 0.05;
};

// The walk from the first sample to the last whose stitches join samples at
// most maxStep apart, pass within maxDeviation of every sample they skip and
// are allowed; of all such walks the one of least summed stepCost(length).
// A pair of neighbouring samples is always a stitch, so a walk exists.
Line shortestWalk(const Line& samples, const WalkLimits& limits, const std::function<double(double)>& stepCost,
                  const std::function<bool(Point, Point)>& allowed);

}  // namespace engine::stitch::satin
