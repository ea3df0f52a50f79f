// DST: three-byte balanced-ternary records behind a 512-byte text header.
// The record stream alone is the TAP format (tap.h).
//
//   Result<Bytes> file = writeDst(plan, "Rose");
//   Result<DstFile> back = readDst(*file);   // back->records in the plan frame
//
// Limits: a record moves at most 121 units (12.1 mm) per axis, stitches and
// jumps alike; a trim is written as three jumps that shake the frame and
// come back, a stop as a colour change (the format has no stop).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/formats/byte_io.h"
#include "engine/formats/machine_records.h"
#include "engine/result.h"

namespace engine::formats {

inline constexpr MoveLimits kDstLimits{121, 121};
inline constexpr std::size_t kDstHeaderSize = 512;

struct DstFile {
  std::string header;  // the header text up to its 0x1A terminator
  std::vector<MachineRecord> records;
};

Result<Bytes> writeDst(const plan::StitchPlan& plan, std::string_view designName);

// Fails with "format.truncated" for a file shorter than the header.
Result<DstFile> readDst(std::span<const std::uint8_t> bytes);

// The record stream shared by DST and TAP: the plan's split records encoded
// and one end record appended.
Result<Bytes> encodeDstRecords(const plan::StitchPlan& plan);

// Records from a DST record stream, up to its end record or the last whole
// record; a trailing one or two bytes are ignored.
std::vector<MachineRecord> decodeDstRecords(std::span<const std::uint8_t> stream);

// The design name as the header's LA field holds it: German letters
// transliterated, anything outside printable ASCII made "_", cut and padded
// to 16 characters.
std::string dstLabel(std::string_view designName);

}  // namespace engine::formats
