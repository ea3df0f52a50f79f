// JEF: a header with the hoop and the colour blocks as indexes into a fixed
// 78-colour palette, then two-byte stitches and four-byte control codes.
//
//   Bytes file = writeJef(plan);
//   Result<FileRecords> back = readJef(file);  // trims still as jump triples
//
// Limits: 127 units per axis and record for stitches and jumps; a trim is
// three zero jumps; a stop repeats the previous colour block's index, so the
// machine pauses without changing thread.
#pragma once

#include <array>
#include <span>

#include "engine/formats/byte_io.h"
#include "engine/formats/machine_records.h"
#include "engine/formats/thread_colors.h"
#include "engine/result.h"

namespace engine::formats {

inline constexpr MoveLimits kJefLimits{127, 127};

// Index 1..78 (index 0 is not a colour and is black).
const std::array<Rgb, 79>& jefPalette();

// The palette index of each colour block of the plan: the nearest colour,
// never the same index for two neighbouring blocks of different threads.
std::vector<std::uint32_t> jefColorIndexes(const plan::StitchPlan& plan, std::span<const MachineRecord> records);

Bytes writeJef(const plan::StitchPlan& plan);

// Fails with "format.truncated" for a file shorter than its header or
// colour table and "format.invalid" for a stitch offset outside the file.
Result<FileRecords> readJef(std::span<const std::uint8_t> bytes);

}  // namespace engine::formats
