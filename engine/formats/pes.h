// PES version 6 ("#PES0060"): a header with the design name and the full
// thread list, one embroidery object of sewing segments, the PEC section
// (pec.h) that machines sew from, and a short trailer.
//
//   Result<Bytes> file = writePes(plan, "Rose");
//   Result<FileRecords> back = readPes(*file);  // records and threads
//
// Limits: those of PEC (2047 units per record, 256 colour blocks); the
// segments' coordinates must fit in signed 16 bits and the design in
// 65,535 units per side, with at most 65,535 segments.
#pragma once

#include <span>
#include <string_view>

#include "engine/formats/byte_io.h"
#include "engine/formats/machine_records.h"
#include "engine/formats/pec.h"
#include "engine/result.h"

namespace engine::formats {

inline constexpr MoveLimits kPesLimits = kPecLimits;

// Fails with "format.range" for a design beyond the limits above.
Result<Bytes> writePes(const plan::StitchPlan& plan, std::string_view designName = "Untitled");

// The stitches of the PEC stream and the colour of each block: the PES
// thread list where a version 6 header holds one, else the PEC palette.
// Fails with "format.invalid" for a file that does not start with "#PES" or
// whose PEC section lies outside the file; a broken thread list only loses
// the thread names.
Result<FileRecords> readPes(std::span<const std::uint8_t> bytes);

}  // namespace engine::formats
