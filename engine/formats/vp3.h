// VP3: nested length-prefixed blocks (big-endian): a file header, a design
// block, and per colour block its thread record and a stitch block.
//
//   Result<Bytes> file = writeVp3(plan);
//
// Limits: stitches of up to 127 units per axis take two bytes, longer ones
// a 16-bit long form (32,767 units); jumps are not written, the next
// stitch's delta covers the move, so plans that rely on explicit jump
// detours lose them. Written only, never read.
#pragma once

#include "engine/formats/byte_io.h"
#include "engine/formats/machine_records.h"
#include "engine/result.h"

namespace engine::formats {

inline constexpr MoveLimits kVp3Limits{32767, 32767};

// Fails with "format.range" ("VP3 thread text too long") for a thread text
// of more than 65,535 bytes.
Result<Bytes> writeVp3(const plan::StitchPlan& plan);

}  // namespace engine::formats
