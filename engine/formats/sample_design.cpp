/*
 * Builds a plan of up to eight colour blocks in a grid of four columns and two rows. A shared
 * counter, `emitted`, ends both loops at stitchCount; trims, colour changes, jumps, the stop and
 * the end are added on top of it. A count of 0 gives an empty plan without an end.
 */
#include "engine/formats/sample_design.h"

#include <string>

namespace engine::formats {

plan::StitchPlan sampleDesign(std::size_t stitchCount) {
  constexpr std::size_t kBlocks = 8;
  constexpr std::size_t kRowStitches = 20;  // 3 mm stitches: rows of 60 mm
  constexpr double kStep = 3.0, kRowGap = 0.4;
  const char* const kHex[kBlocks] = {"#c02030", "#10a040", "#2040c0", "#e0c010",
                                     "#801080", "#10a0a0", "#f08020", "#404040"};
  plan::StitchPlan p;
  // The + 1 makes eight blocks always suffice: 100000 gives 12501 per block, and the last block
  // stops at 12493.
  const std::size_t perBlock = stitchCount / kBlocks + 1;
  std::size_t emitted = 0;
  for (std::size_t b = 0; b < kBlocks && emitted < stitchCount; ++b) {
    p.threadOrder.push_back({"c" + std::to_string(b), kHex[b], "Colour " + std::to_string(b + 1), std::nullopt});
    const double originX = -90.0 + 45.0 * static_cast<double>(b % 4),
                 originY = -60.0 + 60.0 * static_cast<double>(b / 4);
    if (b > 0) {
      // back() exists here, since block 0 has sewn at least one stitch.
      p.stitches.push_back({p.stitches.back().x, p.stitches.back().y, plan::Command::Trim});
      p.stitches.push_back({originX, originY, plan::Command::ColorChange});
      p.stitches.push_back({originX, originY, plan::Command::Jump});
    }
    for (std::size_t i = 0; i < perBlock && emitted < stitchCount; ++i, ++emitted) {
      const std::size_t row = i / kRowStitches, column = i % kRowStitches;
      // Odd rows run backwards, so stitches 19 and 20 share the same x.
      const double along = static_cast<double>(row % 2 == 0 ? column : kRowStitches - 1 - column) * kStep;
      // Rows wrap every 50 mm so a block stays inside its 45 mm x 60 mm cell.
      const double across = static_cast<double>(row % 125) * kRowGap;
      p.stitches.push_back({originX + along * 0.7, originY + across, plan::Command::Stitch});
      if (b == 0 && i == perBlock / 2)
        p.stitches.push_back({p.stitches.back().x, p.stitches.back().y, plan::Command::Stop});
    }
  }
  if (!p.stitches.empty()) p.stitches.push_back({p.stitches.back().x, p.stitches.back().y, plan::Command::End});
  return p;
}

}  // namespace engine::formats
