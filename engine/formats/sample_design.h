// A deterministic design of any size for benchmarks and the parity corpus:
// colour blocks of back-and-forth rows like a fill, each block reached by a
// trim and a long jump, one operator stop, and an end.
//
//   plan::StitchPlan p = sampleDesign(100000);  // about 100,000 stitches
#pragma once

#include <cstddef>

#include "engine/plan/stitch_plan.h"

namespace engine::formats {

plan::StitchPlan sampleDesign(std::size_t stitchCount);

}  // namespace engine::formats
