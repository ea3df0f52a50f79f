// TAP: the DST record stream (dst.h) from offset 0, without a header.
//
//   Result<Bytes> file = writeTap(plan);
//   std::vector<MachineRecord> back = readTap(*file);
//
// Limits: those of DST (121 units per axis and record).
#pragma once

#include <span>
#include <vector>

#include "engine/formats/byte_io.h"
#include "engine/formats/dst.h"
#include "engine/result.h"

namespace engine::formats {

inline constexpr MoveLimits kTapLimits = kDstLimits;

Result<Bytes> writeTap(const plan::StitchPlan& plan);
std::vector<MachineRecord> readTap(std::span<const std::uint8_t> bytes);

}  // namespace engine::formats
