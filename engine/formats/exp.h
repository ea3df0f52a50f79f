// EXP: headerless records of two bytes (a stitch) or four bytes (a control
// code and its move), with no end marker. Colours travel in the INF
// companion (inf.h) and a picture in the BMP companion (bmp.h).
//
//   Bytes file = writeExp(plan);
//   std::vector<MachineRecord> back = readExp(file);
//
// Limits: 127 units per axis and record for stitches and jumps; a stop is
// written as a colour change (the format has no stop).
#pragma once

#include <span>
#include <vector>

#include "engine/formats/byte_io.h"
#include "engine/formats/machine_records.h"

namespace engine::formats {

inline constexpr MoveLimits kExpLimits{127, 127};

Bytes writeExp(const plan::StitchPlan& plan);

// Reads records while two bytes remain; a control record cut short ends the
// reading. The move of any control record other than a trim is kept as a
// jump, so a control code the format table does not name shifts nothing.
std::vector<MachineRecord> readExp(std::span<const std::uint8_t> bytes);

}  // namespace engine::formats
