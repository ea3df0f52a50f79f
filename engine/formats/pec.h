// PEC: the section of a PES file that the machine sews from: a label and
// palette block, the stitch stream, and 48 x 38 one-bit thumbnails. PEC
// counts y downward like the plan, so no coordinate is negated.
//
//   Result<PecStitches> stitches = encodePecStitches(plan);
//   std::vector<std::uint8_t> slots = choosePecIndexes(stitches->blocks);
//   Bytes section = writePecSection("Rose", *stitches, slots);
//
// Limits: 2047 units per axis and record (12-bit long form); sewn moves of
// -63 .. 62 take one byte per axis; at most 256 colour blocks, stops
// included.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/formats/byte_io.h"
#include "engine/formats/machine_records.h"
#include "engine/formats/thread_colors.h"
#include "engine/result.h"

namespace engine::formats {

inline constexpr MoveLimits kPecLimits{2047, 2047};
inline constexpr std::size_t kPecMaxBlocks = 256;
inline constexpr std::size_t kPecStitchStart = 528;  // from the section's start
inline constexpr std::uint8_t kPecJumpFlag = 0x10;
inline constexpr std::uint8_t kPecTrimFlag = 0x20;
inline constexpr std::uint8_t kPecColorChange = 0xFE;
inline constexpr std::uint8_t kPecEnd = 0xFF;

// One colour block: its colour, the thread entry it came from (none when the
// plan has no threads) and the absolute positions of its sewn stitches.
struct PecBlock {
  Rgb color;
  std::optional<plan::Thread> thread;
  std::vector<UnitPoint> points;
};

struct PecStitches {
  Bytes stream;  // the stitch stream, ending with 0xFF
  std::vector<PecBlock> blocks;
  UnitExtent extent;  // of the sewn stitches; all 0 when there are none
};

// The PEC palette: index 1..64 (index 0 is not a colour and is black).
const std::array<Rgb, 65>& pecPalette();

// The stream and colour blocks of a plan. Fails with "format.range" when it
// needs more than 256 colour blocks.
Result<PecStitches> encodePecStitches(const plan::StitchPlan& plan);

// The PEC palette index of each block: distinct colours take the nearest
// free palette slot in block order, then each block the taken slot whose
// assigned colour is nearest to its own (its own slot while slots lasted).
std::vector<std::uint8_t> choosePecIndexes(const std::vector<PecBlock>& blocks);

// The long-form jumps that move from the extent's top-left corner to the
// plan origin, which the file's stitch part starts with.
Bytes pecJumpToOrigin(const UnitExtent& extent);

// The PEC section from its label to the last thumbnail.
Bytes writePecSection(std::string_view designName, const PecStitches& stitches,
                      const std::vector<std::uint8_t>& indexes);

// The bytes after the PEC section: block indexes, zero padding and colours.
Bytes writePecTrailer(const PecStitches& stitches, const std::vector<std::uint8_t>& indexes);

// One move of a stitch stream: its deltas and the flags of its long-form
// axes (jump 0x10, trim 0x20; 0 for a plain stitch).
struct PecMove {
  std::int32_t dx = 0, dy = 0;
  std::uint8_t flags = 0;
};

// Reads the move at `at` and advances past it; nullopt when the stream ends
// inside it. The caller handles 0xFE and 0xFF first.
std::optional<PecMove> readPecMove(std::span<const std::uint8_t> stream, std::size_t& at);

}  // namespace engine::formats
